/*
 * Checks a lookup table that maps texts to their places in a list kept by someone else. The table
 * is handed places and a callback that turns a place into its text, so list and callback must
 * agree at every call. One test fixes the rules by hand, the other compares thousands of random
 * inserts with a standard map.
 */
#include "wendle_core/vault/text_slots.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace text_slots_tests {

using wendle_core::vault::TextSlots;

struct Owner {
    std::vector<std::string> texts;
    TextSlots slots;

    auto text_at() const
    {
        return [this](uint32_t place) { return std::string_view(texts[place]); };
    }
    bool add(std::string text)
    {
        // The text goes in first because the callback must be able to read its place during the
        // insert. A refused duplicate stays in the list and uses up a place, which is why the
        // empty text below is found at 3.
        texts.push_back(std::move(text));
        return slots.insert(static_cast<uint32_t>(texts.size() - 1), text_at());
    }
    std::optional<uint32_t> find(std::string_view text) const { return slots.find(text, text_at()); }
};

TEST(TextSlots, TheFirstPlaceForATextWins)
{
    Owner owner;
    EXPECT_EQ(owner.find("plan"), std::nullopt) << "empty";
    EXPECT_TRUE(owner.add("plan"));
    EXPECT_TRUE(owner.add("Plan"));
    EXPECT_FALSE(owner.add("plan"));
    EXPECT_TRUE(owner.add(""));
    EXPECT_EQ(owner.find("plan"), 0u);
    EXPECT_EQ(owner.find("Plan"), 1u);
    EXPECT_EQ(owner.find(""), 3u);
    EXPECT_EQ(owner.find("pla"), std::nullopt);
    EXPECT_EQ(owner.slots.size(), 3u);
}

TEST(TextSlots, AgreesWithAMapWhileItGrows)
{
    // Short texts over a small alphabet, so many repeat and many share a
    // prefix; every size passes through several rebuilds.
    std::mt19937 random(20261217);
    Owner owner;
    std::unordered_map<std::string, uint32_t> model;
    for (int step = 0; step < 20'000; ++step) {
        std::string text;
        for (size_t length = random() % 7; length > 0; --length)
            text.push_back("ab/c.-"[random() % 6]);
        // Taken before add() appends, so it is the place the new text will get.
        auto place = static_cast<uint32_t>(owner.texts.size());
        bool entered = owner.add(text);
        EXPECT_EQ(entered, model.try_emplace(text, place).second) << text;
        if (step % 97 == 0) {
            // "x" is not in the alphabet, so this probes for an absent text that shares a long
            // prefix with a present one.
            std::string probe = text + "x";
            auto expected = model.find(probe);
            EXPECT_EQ(owner.find(probe), expected == model.end() ? std::nullopt : std::optional(expected->second));
        }
    }
    EXPECT_EQ(owner.slots.size(), model.size());
    for (auto const& [text, place] : model)
        ASSERT_EQ(owner.find(text), place) << text;
}

} // namespace text_slots_tests
