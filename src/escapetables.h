// The escaping tables of the identifier and URL families, as constant data. Each table's rows
// run in order; all but the file-URI table give the same result in one pass, which the
// static_asserts below hold them to.
#pragma once

#include "replacements.h"

namespace orvaniutils {
namespace internal {

// XMPP node escaping; the backslash goes first so that the backslashes of the later rows are
// not escaped again.
inline constexpr Replacement kNodeEscapes[] = {
    {L"\\", L"\\5c"}, {L" ", L"\\20"}, {L"\"", L"\\22"}, {L"&", L"\\26"}, {L"'", L"\\27"},
    {L"/", L"\\2f"},  {L":", L"\\3a"}, {L"<", L"\\3c"},  {L">", L"\\3e"}, {L"@", L"\\40"},
};

// "\5c" is undone last, so an escaped backslash never joins the following characters into a
// new sequence.
inline constexpr Replacement kNodeUnescapes[] = {
    {L"\\20", L" "}, {L"\\22", L"\""}, {L"\\26", L"&"}, {L"\\27", L"'"}, {L"\\2f", L"/"},
    {L"\\3a", L":"}, {L"\\3c", L"<"},  {L"\\3e", L">"}, {L"\\40", L"@"}, {L"\\5c", L"\\"},
};

// The ampersand goes first, so the inserted entities are not escaped again.
inline constexpr Replacement kXmlEscapes[] = {
    {L"&", L"&amp;"},
    {L"<", L"&lt;"},
    {L">", L"&gt;"},
};

inline constexpr Replacement kUrlEscapes[] = {
    {L" ", L"%20"}, {L"<", L"%3C"},  {L">", L"%3E"}, {L"{", L"%7B"}, {L"}", L"%7D"},
    {L"|", L"%7C"}, {L"\\", L"%5C"}, {L"^", L"%5E"}, {L"~", L"%7E"}, {L"[", L"%5B"},
    {L"]", L"%5D"}, {L"`", L"%60"},  {L"'", L"%27"},
};

// Order matters: "%25" is undone after "%20" and "%5E", so an escaped percent sign followed by
// 20 or 5E comes out as a literal percent sequence.
//
// This table needs its rows one after the other: the rows that remove "file:///" and "file:"
// bring their neighbours together ("filfile:///e:" loses both), "file:" lies inside
// "file:///" and "/" inside both, and the "%" that "%25" leaves starts the later "%7B" and
// "%7D" ("%257B" ends as "{").
inline constexpr Replacement kFileUriToPath[] = {
    {L"file:///", L""}, {L"file:", L""}, {L"%20", L" "}, {L"%5E", L"^"},
    {L"%25", L"%"},     {L"%7B", L"{"},  {L"%7D", L"}"}, {L"/", L"\\"},
};

static_assert(appliesInOnePass(kNodeEscapes));
static_assert(appliesInOnePass(kNodeUnescapes));
static_assert(appliesInOnePass(kXmlEscapes));
static_assert(appliesInOnePass(kUrlEscapes));
static_assert(!appliesInOnePass(kFileUriToPath));

}  // namespace internal
}  // namespace orvaniutils
