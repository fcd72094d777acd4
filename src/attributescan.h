// The linear scan that bounds the attributes of one element before libxml2 parses a text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace orvaniutils {

// libxml2 compares each attribute of a start tag with every earlier one, so one tag's time
// grows with the square of its attributes; a linear scan bounds them before the parser sees
// the text. It reads a tag as libxml2's lenient HTML parser does (which the XML parser, being
// stricter, never exceeds) and never counts fewer attributes than either parser builds:
//  - wherever a '<' could open a tag, also inside a comment, a script or a value where it
//    opens none, a reading from there is followed beside the others;
//  - where the two parsers part (a name byte from 0x80 up ends an HTML name but not an XML
//    one), both ways are followed;
//  - the HTML parser cuts a name after 100 characters and takes the rest as a further
//    attribute, so every 100 characters of a name count once more.
// Readings that stand in the same state go on alike, so only the highest count of each state
// is kept: the scan is linear whatever the text.
class AttributeScan {
public:
    // Whether some start tag of the text may hold more than the limit of attributes.
    static bool exceeds(std::string const& text, int limit) {
        AttributeScan scan;
        size_t run = 0;  // ASCII name characters right before this one
        for (size_t i = 0; i < text.size(); ++i) {
            // Outside every tag only a '<' changes anything.
            if (scan.live_ == 0 && (i = text.find('<', i)) == std::string::npos) break;
            const auto unit = static_cast<unsigned char>(text[i]);
            const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
            const size_t place = isNameUnit(unit) ? run++ : 0;
            if (!isNameUnit(unit)) run = 0;
            if (scan.step(unit, next, place) > limit) return true;
        }
        return false;
    }

private:
    enum State {
        TagName,
        Between,
        Name,
        AfterName,
        BeforeValue,
        Unquoted,
        DoubleQuoted,
        SingleQuoted,
        Bogus,
        kStates
    };
    static constexpr size_t kHtmlNameCut = 100;

    static bool isBlank(unsigned char unit) {
        return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r';
    }
    static bool isLetter(unsigned char unit) { return (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z'; }
    static bool isNameStart(unsigned char unit) {
        return isLetter(unit) || unit == '_' || unit == ':' || unit == '.';
    }
    static bool isNameUnit(unsigned char unit) {
        return isNameStart(unit) || (unit >= '0' && unit <= '9') || unit == '-';
    }

    AttributeScan() = default;

    void reach(State state, int count) {
        const unsigned bit = 1u << state;
        if (!(nextLive_ & bit) || next_[state] < count) next_[state] = count;
        nextLive_ |= bit;
        highest_ = std::max(highest_, count);
    }

    // Where the attribute list goes on from this unit: a new name, a blank, the tag's end, or
    // something the HTML parser skips up to the next blank.
    void between(unsigned char unit, unsigned char next, int count) {
        if (isBlank(unit) || (unit == '/' && next == '>')) {
            reach(Between, count);
        } else if (isNameStart(unit)) {
            reach(Name, count + 1);
        } else if (unit >= 0x80) {
            reach(Name, count + 1);
            reach(Bogus, count);
        } else if (unit != '>') {
            reach(Bogus, count);
        }
    }

    // A unit inside a tag name or an attribute name. Where the HTML parser cuts a name, the
    // rest is an attribute name (for a tag name too); the XML parser reads on in the name.
    void inName(State state, unsigned char unit, unsigned char next, size_t place, int count) {
        if (isNameUnit(unit)) {
            reach(state, count);
            if (place > 0 && place % kHtmlNameCut == 0) reach(Name, count + 1);
        } else if (unit >= 0x80) {
            reach(state, count);
            reach(Bogus, count);
        } else if (state == Name) {
            afterName(unit, next, count);
        } else {
            between(unit, next, count);
        }
    }

    // After an attribute name: blanks, its value, or the next attribute. A tag name takes no
    // value: after it the attribute list begins.
    void afterName(unsigned char unit, unsigned char next, int count) {
        if (isBlank(unit))
            reach(AfterName, count);
        else if (unit == '=')
            reach(BeforeValue, count);
        else
            between(unit, next, count);
    }

    // The highest count of a tag reading that stands after this unit.
    int step(unsigned char unit, unsigned char next, size_t place) {
        nextLive_ = 0;
        highest_ = 0;
        for (int state = 0; state < kStates; ++state) {
            if (!(live_ & (1u << state))) continue;
            const int count = counts_[state];
            switch (state) {
                case TagName:
                case Name:
                    inName(static_cast<State>(state), unit, next, place, count);
                    break;
                case Between:
                    between(unit, next, count);
                    break;
                case AfterName:
                    afterName(unit, next, count);
                    break;
                case BeforeValue:
                    if (isBlank(unit))
                        reach(BeforeValue, count);
                    else if (unit == '"')
                        reach(DoubleQuoted, count);
                    else if (unit == '\'')
                        reach(SingleQuoted, count);
                    else if (unit != '>')
                        reach(Unquoted, count);
                    break;
                case Unquoted:
                    if (isBlank(unit))
                        reach(Between, count);
                    else if (unit != '>')
                        reach(Unquoted, count);
                    break;
                case DoubleQuoted:
                    reach(unit == '"' ? Between : DoubleQuoted, count);
                    break;
                case SingleQuoted:
                    reach(unit == '\'' ? Between : SingleQuoted, count);
                    break;
                case Bogus:
                    if (isBlank(unit) || (unit == '/' && next == '>'))
                        reach(Between, count);
                    else if (unit != '>')
                        reach(Bogus, count);
                    break;
            }
        }
        // The text outside every tag is always one reading; from a '<' a tag may begin.
        if (unit == '<' && (isNameStart(next) || next >= 0x80)) reach(TagName, 0);
        live_ = nextLive_;
        for (int state = 0; state < kStates; ++state)
            if (live_ & (1u << state)) counts_[state] = next_[state];
        return highest_;
    }

    // Per state, whether a reading stands in it and the highest count of those that do.
    unsigned live_ = 0;
    int counts_[kStates] = {};
    unsigned nextLive_ = 0;
    int next_[kStates] = {};
    int highest_ = 0;
};

}  // namespace orvaniutils
