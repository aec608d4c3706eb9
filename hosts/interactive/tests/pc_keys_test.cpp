#include <gtest/gtest.h>

#include <string>

#include "interactive/pc_keys.h"

namespace threebody {
namespace {

// The codes the program reads: ASCII for the four control keys, and a key code after a 0 for
// the rest (F11 and F12 after all the others, out of order).
TEST(PcKeys, GiveThePcKeyboardsCodes) {
    struct Case {
        PcKey key;
        const char* name;
        bool extended;
        int code;
    };
    const Case cases[] = {
        {PcKey::enter, "Enter", false, 0x0D},
        {PcKey::escape, "Esc", false, 0x1B},
        {PcKey::backspace, "Backspace", false, 0x08},
        {PcKey::tab, "Tab", false, 0x09},
        {PcKey::f1, "F1", true, 0x3B},
        {PcKey::f2, "F2", true, 0x3C},
        {PcKey::f3, "F3", true, 0x3D},
        {PcKey::f4, "F4", true, 0x3E},
        {PcKey::f5, "F5", true, 0x3F},
        {PcKey::f6, "F6", true, 0x40},
        {PcKey::f7, "F7", true, 0x41},
        {PcKey::f8, "F8", true, 0x42},
        {PcKey::f9, "F9", true, 0x43},
        {PcKey::f10, "F10", true, 0x44},
        {PcKey::f11, "F11", true, 0x85},
        {PcKey::f12, "F12", true, 0x86},
        {PcKey::home, "Home", true, 0x47},
        {PcKey::up, "Up", true, 0x48},
        {PcKey::pageUp, "Page Up", true, 0x49},
        {PcKey::left, "Left", true, 0x4B},
        {PcKey::keypadCentre, "keypad 5", true, 0x4C},
        {PcKey::right, "Right", true, 0x4D},
        {PcKey::end, "End", true, 0x4F},
        {PcKey::down, "Down", true, 0x50},
        {PcKey::pageDown, "Page Down", true, 0x51},
        {PcKey::insert, "Insert", true, 0x52},
        {PcKey::del, "Delete", true, 0x53},
    };
    ASSERT_EQ(std::size(cases), pcKeyCodes.size()) << "every key in the table has a case";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Keystroke k = pcKeystroke(c.key);
        EXPECT_EQ(k.extended, c.extended);
        EXPECT_EQ(k.extended ? k.first : k.second, 0);
        EXPECT_EQ(k.extended ? k.second : k.first, c.code);
    }

    // Ctrl with a letter, either case, is its place in the alphabet; nothing else has a code.
    EXPECT_EQ(controlCode('a'), 1);
    EXPECT_EQ(controlCode('C'), 3);
    EXPECT_EQ(controlCode('z'), 26);
    EXPECT_EQ(controlCode('Z'), 26);
    for (const char c : std::string("@[`{5 "))
        EXPECT_EQ(controlCode(static_cast<unsigned char>(c)), 0) << c;

    // The break chord: Ctrl held, Alt up.
    EXPECT_TRUE(breakChordHeld(true, false));
    EXPECT_FALSE(breakChordHeld(true, true));
    EXPECT_FALSE(breakChordHeld(false, false));
    EXPECT_FALSE(breakChordHeld(false, true));
}

}  // namespace
}  // namespace threebody
