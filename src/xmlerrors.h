// libxml2 reports what goes wrong in a parse or a write through a handler of the calling
// thread; without one it prints the message on the process's standard error ("I/O error :
// flush error"), which in the client is nobody's. While an XmlErrorScope lives, every message
// libxml2 gives on this thread becomes a debug record of the category the scope was given,
// and the scope remembers whether one of them ended the work early. Scopes nest: the handlers
// in place before are put back when the scope ends.
//
//     win::XmlErrorScope errors(orvaniLogCategory_);
//     win::UniqueXmlDocument document(htmlReadMemory(...));
//     if (errors.sawFatalError()) return nothing;
//
// A record holds libxml2's message, which may name elements and attributes of the input; no
// scope should surround a parse of secret text.
#pragma once

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "logging.h"

namespace orvaniutils {
namespace win {

class XmlErrorScope {
public:
    explicit XmlErrorScope(DMQLogger* category) noexcept
        : category_(category),
          previousStructured_(valueOf(__xmlStructuredError())),
          previousStructuredContext_(valueOf(__xmlStructuredErrorContext())),
          previousGeneric_(valueOf(__xmlGenericError())),
          previousGenericContext_(valueOf(__xmlGenericErrorContext())) {
        xmlSetStructuredErrorFunc(this, &XmlErrorScope::onError);
        xmlSetGenericErrorFunc(this, &XmlErrorScope::onGenericMessage);
    }

    ~XmlErrorScope() {
        xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
        xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    }

    XmlErrorScope(XmlErrorScope const&) = delete;
    XmlErrorScope& operator=(XmlErrorScope const&) = delete;

    // True once libxml2 reported an error that stops a parse or a write before its end: out of
    // memory, or a limit of the parser such as the depth of nested elements. The errors from
    // which the lenient HTML parser recovers do not count, even those libxml2 calls fatal (bytes
    // that are not UTF-8, after which it reads on as ISO-8859-1; a name that is no qualified name).
    bool sawFatalError() const noexcept { return sawFatal_; }

private:
    // A hostile document can hold an error on every element: the first records show what went
    // wrong, the rest would only flood the log.
    static constexpr int kMostRecords = 20;

    static void XMLCALL onError(void* scope, xmlErrorPtr error) {
        if (!scope || !error) return;
        auto& self = *static_cast<XmlErrorScope*>(scope);
        if (error->level == XML_ERR_FATAL && !recoveredByHtmlParser(*error)) self.sawFatal_ = true;
        if (!self.mayRecord()) return;
        const char* level = error->level == XML_ERR_FATAL   ? "fatal error"
                            : error->level == XML_ERR_ERROR ? "error"
                                                            : "warning";
        ORVANI_LOG_TO(self.category_, DMQ_LOG_DEBUG,
                      "libxml2 " << level << " " << error->domain << "/" << error->code << " at line "
                                 << error->line << ": " << withoutLineEnd(error->message));
    }

    // NOLINTNEXTLINE(cert-dcl50-cpp): libxml2's generic error callback is a C variadic function
    static void XMLCDECL onGenericMessage(void* scope, const char* format, ...) {
        if (!scope || !format) return;
        auto& self = *static_cast<XmlErrorScope*>(scope);
        if (!self.mayRecord()) return;
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        int length = vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        if (length < 0) return;
        ORVANI_LOG_TO(self.category_, DMQ_LOG_DEBUG, "libxml2: " << withoutLineEnd(text));
    }

    // The HTML parser reads on after every error except running out of memory and its own
    // limits (the depth of nested elements, the size of a text), which are internal errors.
    // The parser's errors carry its context, which tells an HTML parser from an XML one.
    static bool recoveredByHtmlParser(xmlError const& error) {
        bool const fromParser = error.domain == XML_FROM_PARSER || error.domain == XML_FROM_HTML ||
                                error.domain == XML_FROM_NAMESPACE;
        auto const* parser = fromParser ? static_cast<xmlParserCtxt const*>(error.ctxt) : nullptr;
        return parser && parser->html && error.code != XML_ERR_NO_MEMORY &&
               error.code != XML_ERR_INTERNAL_ERROR;
    }

    bool mayRecord() {
        if (messages_ > kMostRecords) return false;
        if (++messages_ <= kMostRecords) return true;
        ORVANI_LOG_TO(category_, DMQ_LOG_DEBUG, "libxml2: further messages of this call are left out");
        return false;
    }

    // The thread's handlers through libxml2's accessors, which give null only when libxml2
    // could not be loaded; the scope then has nothing to put back.
    template <class T>
    static T valueOf(T* slot) noexcept {
        return slot ? *slot : T();
    }

    static std::string withoutLineEnd(const char* message) {
        std::string text = message ? message : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    DMQLogger* category_;
    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
    int messages_ = 0;
    bool sawFatal_ = false;
};

}  // namespace win
}  // namespace orvaniutils
