#include <gtest/gtest.h>

#include "Foundation/StringsFile.h"

TEST(StringsFile, ParsesPairsCommentsAndEscapes) {
    const auto table = parseStringsFile(
        "/* comment */\n"
        "\"目标大小\" = \"Target Size\";\n"
        "// line comment\n"
        "\"quote\" = \"say \\\"hi\\\"\\n\";\n"
        "\"smile\" = \"\\U263A\";\n"
        "plain = word;\n");
    EXPECT_EQ(table.at("目标大小"), "Target Size");
    EXPECT_EQ(table.at("quote"), "say \"hi\"\n");
    EXPECT_EQ(table.at("smile"), "\xE2\x98\xBA");
    EXPECT_EQ(table.at("plain"), "word");
}

TEST(StringsFile, ReadsUtf16WithByteOrderMark) {
    const std::u16string text = u"\"a\" = \"\u00e9\";";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(parseStringsFile(bytes).at("a"), "\xC3\xA9");
}

TEST(StringsFile, StopsAtAFaultKeepingEarlierPairs) {
    const auto table = parseStringsFile("\"a\" = \"1\";\n\"b\" = \"unterminated;\n\"c\" = \"3\";");
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at("a"), "1");
    EXPECT_TRUE(parseStringsFile("\"x\" = \"\\Uzz\";").empty());
}
