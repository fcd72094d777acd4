// MIME types of files and whether the client may open a file, decided from the name alone
// (a bare name or a full path, in UTF-8); no file is read.
#pragma once

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {
namespace MimeUtils {

// The MIME type of the name's extension (the text after the last "." anywhere in the name),
// matched without regard to case and returned with its stored capitals; "text/plain" for a
// name without an extension or with one the client does not know.
ORVANIUTILS_API std::string getMimeType(std::string const& fileName);

// True when the MIME type begins with "image".
ORVANIUTILS_API bool isImage(std::string const& fileName);

// Whether the client may open the file directly. False when the lower-cased name ends with
// one of the extensions below, matched as whole suffixes with their dot, so "x.ps2.xml" and
// "a.PS1" are refused. Windows strips trailing dots and blanks from a name, so they are
// stripped here first ("a.exe." and "a.exe " are refused). Also false, since they must never
// open an executable: an empty name, a name whose last component has no extension ("README",
// "a."), and a name whose last component holds ":" (an alternate data stream such as
// "a.txt:x.exe" or "a.exe::$DATA"). True otherwise: documents without macros (.pdf .docx
// .xlsx .pptx .doc .xls .ppt .txt .rtf .html ...), images, audio and video.
//
// The extensions never opened:
// - the client's own list: .exe .pif .application .gadget .msi .msp .com .scr .hta .cpl .msc
//   .jar .bat .cmd .vbs .vb .js .jse .ws .wsf .wsc .wsh .ps1 .ps1xml .ps2 .ps2.xml .psc1 .psc2
//   .msh .msh2 .msh1xml .msh2xml .scf .lnk .inf .reg .url .docm .xlsm .xltm .xlam .pptm .potm
//   .ppma .ppsm .sldm .chm .drv .sys
// - installers, packages, libraries and shortcuts: .vbe .appref-ms .appcontent-ms
//   .settingcontent-ms .msix .msixbundle .appx .appxbundle .appinstaller .xll .dll .ocx .sct
//   .shb .shs .msu .mst .diagcab .library-ms .searchconnector-ms .search-ms .website .jnlp
//   .xbap .job .wsb .cab .app .bgi .grp .mcf .printerexport .webpnp .xnk .udl .tmp .ins .isp
// - disk images: .iso .img .vhd .vhdx
// - help files and web components: .hlp .cnt .hpj .its .htc .asp .aspx
// - Office documents with macros, Office and Visual Studio add-ins and projects: .dotm .xlsb
//   .xla .xlm .slk .iqy .ppam .ppa .wll .vsdm .vssm .vstm .vsto .vsix .vsmacros .vsw .vbp .bas
//   .fxp .prg .ops .osd .prf .pst .pcd .plg
// - Access databases, projects and shortcuts: .accda .accdb .accdc .accde .accdr .accdt
//   .accdu .accdw .accft .ade .adp .mad .maf .mag .mam .maq .mar .mas .mat .mau .mav .maw .mda
//   .mdb .mde .mdn .mdt .mdw .mdz
// - scripts of installed interpreters: .py .pyc .pyo .pyw .pyz .pyzw .pl .plx .rb .rbw .php
//   .tcl .au3 .a3x .ahk .sh .bash .ksh .csh .mjs .cjs .psm1 .psd1 .psdm1 .pssc .psrc .cdxml
//   .ps2xml .msh1 .mshxml
// - remote sessions and desktop themes: .rdp .ica .theme .themepack .deskthemepack
//   .desktopthemepackfile .msstyles
// - certificates and certificate stores: .cer .crt .der .pem .p7b .p7c .p7r .spc .pfx .p12
//   .sst .stl .crl
// - web archives, vector images and playlists that run script: .mht .mhtml .svg .svgz .asx
ORVANIUTILS_API bool shouldOpen(std::string const& fileName);

}  // namespace MimeUtils
}  // namespace orvaniutils
