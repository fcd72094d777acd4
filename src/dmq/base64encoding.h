// Descriptors of the framework's two Base64 variants (RFC 4648 sections 4 and 5): alphabet,
// reverse table and padding texts. The coders that use them live in the client's framework.
#pragma once

#include <array>
#include <string>

namespace dmq {

class Encoding {
public:
    virtual ~Encoding() = default;
    // The 64 coding characters in value order, NUL-terminated.
    virtual const char* alphabet() const = 0;
    // By byte value: the character's value, 0 for the padding character, 0xFF otherwise.
    virtual const std::array<unsigned char, 256>& decodeTable() const = 0;
    // The padding as the variant writes it.
    virtual const std::string& padding() const = 0;
    // The padding character itself.
    virtual const std::string& rawPadding() const = 0;
    virtual bool isUrlVariant() const = 0;

protected:
    Encoding() = default;
    Encoding(Encoding const&) = delete;
    Encoding& operator=(Encoding const&) = delete;
};

class Base64Encoding final : public Encoding {
public:
    static const Base64Encoding& instance();

    const char* alphabet() const override;
    const std::array<unsigned char, 256>& decodeTable() const override;
    const std::string& padding() const override;
    const std::string& rawPadding() const override;
    bool isUrlVariant() const override { return false; }

private:
    Base64Encoding() = default;
};

// The URL- and file-name-safe variant; its padding is the URL-escaped equals sign.
class Base64urlEncoding final : public Encoding {
public:
    static const Base64urlEncoding& instance();

    const char* alphabet() const override;
    const std::array<unsigned char, 256>& decodeTable() const override;
    const std::string& padding() const override;
    const std::string& rawPadding() const override;
    bool isUrlVariant() const override { return true; }

private:
    Base64urlEncoding() = default;
};

// The line break between lines of Base64 text.
extern const std::string kLineSeparator;

}  // namespace dmq
