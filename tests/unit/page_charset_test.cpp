/*
 * Checks that DeclareUtf8 inserts a charset declaration into an HTML page right after the head
 * tag, or at the very start if it finds none, and leaves the other bytes as they are.
 */
#include "host/page_charset.hpp"

#include <gtest/gtest.h>

#include "tests/common/test_data.hpp"

using tbp::host::DeclareUtf8;

// The tag name matches in either case and may have attributes, but it must be the whole word:
// header doesn't count.
TEST(PageCharset, TheDeclarationGoesRightAfterTheHeadTag) {
  const struct {
    const char* page;
    const char* declared;
  } cases[] = {
      {"<html><head><title>x</title></head></html>",
       "<html><head><meta charset=\"utf-8\"><title>x</title></head></html>"},
      {"<HTML><HEAD>x", "<HTML><HEAD><meta charset=\"utf-8\">x"},
      {"<html><head lang=\"ru\">x", "<html><head lang=\"ru\"><meta charset=\"utf-8\">x"},
      {"<html><header>x", "<meta charset=\"utf-8\"><html><header>x"},  // not a head tag
      {"<p>no head</p>", "<meta charset=\"utf-8\"><p>no head</p>"},
      {"", "<meta charset=\"utf-8\">"},
      // One declared already comes later, so it no longer counts.
      {"<head><meta charset=windows-1251>",
       "<head><meta charset=\"utf-8\"><meta charset=windows-1251>"},
      {"<head", "<meta charset=\"utf-8\"><head"},  // a tag that never closes
  };
  for (const auto& c : cases) EXPECT_EQ(DeclareUtf8(c.page), c.declared) << c.page;
}

TEST(PageCharset, ThePluginsOwnPageIsDeclaredAtItsHead) {
  for (const char* language : {"english", "russian", "ukrainian"}) {
    const std::string page = tbp::testing::InfoPageCp1251(language);
    const std::string declared = DeclareUtf8(page);
    const std::string head = "<html><head>";
    ASSERT_EQ(page.substr(0, head.size()), head) << language;
    // The expected text is the page cut in two after its head tag, with the declaration between.
    // The assertion above makes sure that the cut falls there.
    EXPECT_EQ(declared, head + std::string(tbp::host::kUtf8Declaration) + page.substr(head.size()))
        << language;
  }
}
