#include "core/findings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;

ItemTable TableOf(std::initializer_list<const char*> names) {
  ItemTable table;
  for (const char* name : names) {
    table.IdList.push_back("1");
    table.SpriteNameList.push_back(name);
    table.LineList.push_back(static_cast<uint32_t>(table.LineList.size() + 1));
    ++table.EntryCount;
  }
  return table;
}

TEST(FindOrphanBitmaps, ListsTheBitmapsNoEntryResolvesTo) {
  test_support::TempDir dir;
  for (const char* file : {"item/used.bmp", "item/Case.BMP", "item/case.bmp", "item/loose.bmp",
                           "item/notes.txt", "item/sub/used.bmp", "item/sub/deep/lost.Bmp",
                           "item/sub/deep/spare.bmp", "item/\xe4\xf0.bmp", "other/hidden.bmp"}) {
    dir.Write(file, "x");
  }
  fs::create_directories(dir.path() / "item/folder.bmp");
  // A link to a folder is not followed; a link to a file is a file.
  fs::create_directory_symlink(dir.path() / "other", dir.path() / "item/linked");
  fs::create_symlink(dir.path() / "item/used.bmp", dir.path() / "item/alias.bmp");
  const SpriteSearch search =
      LookUpSprites(TableOf({"used", "case", "SUB\\used", "sub\\deep\\spare", "missing", "used"}),
                    dir / "item");
  // "case" finds "case.bmp" exactly, so its case variant "Case.BMP" stays
  // unused; "SUB\used" resolves to "sub/used.bmp".
  EXPECT_EQ(FindOrphanBitmaps(search, NativePath(dir / "item")),
            (std::vector<std::string>{"Case.BMP", "alias.bmp", "loose.bmp", "sub/deep/lost.Bmp",
                                      "\xe4\xf0.bmp"}));
}

TEST(FindOrphanBitmaps, AFolderThatCannotBeListedIsAnError) {
  test_support::TempDir dir;
  const SpriteSearch search;
  EXPECT_THROW(FindOrphanBitmaps(search, NativePath(dir / "nowhere")), IoError);
  dir.Write("item/a.bmp", "x");
  EXPECT_EQ(FindOrphanBitmaps(search, NativePath(dir / "item")), std::vector<std::string>{"a.bmp"});
}

TEST(CaseVariantNote, NamesEveryCaseVariantOfAFileFoundIgnoringCase) {
  test_support::TempDir dir;
  for (const char* file : {"item/POTION.bmp", "item/potion.bmp", "item/ALPHA.bmp", "item/sub/X.bmp",
                           "item/sub/x.bmp", "item/ДРАКОН.bmp", "item/Дракон.bmp"}) {
    dir.Write(file, "x");
  }
  const FolderTree tree{NativePath(dir / "item")};
  const auto notes = [&](ItemTable table, const CodePageChoice& choice) {
    const SpriteSearch search = LookUpSprites(std::move(table), dir / "item", choice);
    const MissingHints hints(tree, search);
    std::vector<std::string> found;
    for (size_t i = 0; i < search.size(); ++i) found.push_back(CaseVariantNote(search, hints, i));
    return found;
  };
  EXPECT_EQ(notes(TableOf({"Potion", "potion", "alpha", "SUB\\X", "none"}), {}),
            (std::vector<std::string>{"2 files differ only in case: POTION.bmp, potion.bmp", "", "",
                                      "2 files differ only in case: X.bmp, x.bmp", ""}));
  EXPECT_EQ(notes(TableOf({"\xe4\xf0\xe0\xea\xee\xed", "\xc4\xf0\xe0\xea\xee\xed"}),
                  CodePageChoice::Fixed(CodePage::kCp1251)),
            (std::vector<std::string>{"2 files differ only in case: ДРАКОН.bmp, Дракон.bmp", ""}));
}

TEST(MissingHints, SuggestAnotherExtensionThenAnotherFolderThenATypo) {
  test_support::TempDir dir;
  for (const char* file :
       {"item/alpha.png", "item/Sub/alpha.png", "item/beta.gif", "item/beta.JPG",
        "item/deep/x/gamma.bmp", "item/Дракон.png", "item/delta.txt", "item/Omega.bmp",
        "item/sub/omega.bmp", "item/trail.bmp ", "item/dots...bmp", "item/spaced .bmp",
        "item/cafe\u0301.bmp", "item/Noe\u0308l.bmp"}) {
    dir.Write(file, "x");
  }
  const FolderTree tree{NativePath(dir / "item")};
  const MissingHints bytes(tree, std::nullopt);
  const struct {
    std::string lookedUp, hint;
  } cases[] = {
      {"alpha.bmp", "did you mean alpha.png?"},  // the same folder first
      {"SUB\\Alpha.bmp", "did you mean Sub/alpha.png?"},
      {"beta.bmp", "did you mean beta.JPG?"},  // .jpg comes before .gif
      {"gamma.bmp", "did you mean deep/x/gamma.bmp?"},
      {R"(deep\x\..\gamma.bmp)", "did you mean deep/x/gamma.bmp?"},
      {"delta.bmp", ""},  // not an image extension
      // Composed against decomposed: no lookup normalises, the hint does.
      {"caf\u00e9.bmp", "did you mean cafe\u0301.bmp?"},
      {"NO\u00ebL.bmp", "did you mean Noe\u0308l.bmp?"},
      // Trailing spaces or dots, which Windows drops.
      {"trail.bmp", "did you mean trail.bmp ?"},
      {"dots.bmp", "did you mean dots...bmp?"},
      {"spaced.bmp", "did you mean spaced .bmp?"},
      {"Spaced  ..bmp", "did you mean spaced .bmp?"},
      // One byte swapped, dropped, added or changed, in the same folder.
      {"omgea.bmp", "did you mean Omega.bmp?"},
      {"omga.bmp", "did you mean Omega.bmp?"},
      {"OMEGAA.bmp", "did you mean Omega.bmp?"},
      {"sub\\omeqa.bmp", "did you mean sub/omega.bmp?"},
      {"omgae.bmp", ""},  // two edits
      {"none.bmp", ""},
      {"..\\alpha.bmp", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bytes.For(c.lookedUp), c.hint) << c.lookedUp;
  // In a code page, names fold as Unicode.
  EXPECT_EQ(MissingHints(tree, CodePage::kCp1251).For("дракон.bmp"), "did you mean Дракон.png?");
  EXPECT_EQ(bytes.For("дракон.bmp"), "");
}

// A name one edit away is found whatever byte the edit is at, however
// short or long the name, asked one at a time and all at once; two edits
// are not.
TEST(MissingHints, FindANameOneEditAwayAtAnyPlace) {
  for (const size_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 20, 40, 140}) {
    // No two neighbours alike, the first and the last unlike, and no 'x'
    // or 'y', which the edits bring.
    std::string file;
    for (size_t i = 0; i < length; ++i) file.push_back(static_cast<char>('a' + i % 16));
    std::vector<std::string> near, far;
    for (size_t at = 0; at <= length; ++at) {
      near.push_back(file.substr(0, at) + "x" + file.substr(at));  // added
      if (at == length) continue;
      near.push_back(file.substr(0, at) + file.substr(at + 1));        // dropped
      near.push_back(file.substr(0, at) + "x" + file.substr(at + 1));  // changed
      far.push_back(file.substr(0, at) + "xy" + file.substr(at + 1));
      if (at + 1 < length) {
        std::string swapped = file;
        std::swap(swapped[at], swapped[at + 1]);
        near.push_back(swapped);
        std::swap(swapped[0], swapped[length - 1]);
        if (length > 3) far.push_back(swapped);
      }
    }
    test_support::TempDir dir;
    dir.Write("item/" + file, "x");
    const FolderTree tree{NativePath(dir / "item")};
    const MissingHints hints(tree, std::nullopt);
    std::vector<std::string> asked = near;
    asked.insert(asked.end(), far.begin(), far.end());
    std::vector<std::string> expected, single, batch(asked.size());
    for (size_t k = 0; k < asked.size(); ++k) {
      const bool hinted = k < near.size() && !asked[k].empty();
      expected.push_back(hinted ? "did you mean " + file + "?" : "");
      single.push_back(hints.For(asked[k]));
    }
    for (const MissingHints::Hint& hint :
         hints.For(asked.size(), [&](size_t k, std::string&name) { name = asked[k]; })) {
      batch[hint.asked] = hints.Text(hint);
    }
    EXPECT_EQ(single, expected) << file;
    EXPECT_EQ(batch, expected) << file;
  }
}

// Many names one or two edits away from files, asked all at once in runs
// on two threads: each gets the first file one edit away, as a plain
// search of every edit of it finds them.
TEST(MissingHints, ManyNamesOneEditAwayAgreeWithEveryEdit) {
  std::mt19937 random(7);
  const std::string letters = "abcd";
  const auto letter = [&] { return letters[random() % letters.size()]; };
  // `stem` with a letter added, dropped or changed, or two neighbours
  // swapped, somewhere.
  const auto edited = [&](std::string stem) {
    const size_t at = random() % stem.size();
    switch (random() % 4) {
      case 0: stem.insert(stem.begin() + static_cast<ptrdiff_t>(at), letter()); break;
      case 1: stem.erase(at, 1); break;
      case 2: stem[at] = letter(); break;
      default:
        if (at + 1 < stem.size()) std::swap(stem[at], stem[at + 1]);
    }
    return stem;
  };
  test_support::TempDir dir;
  std::vector<std::string> stems;
  std::set<std::string> files;
  while (files.size() < 2000) {
    std::string stem(4 + random() % 9, 'a');
    for (char& c : stem) c = letter();
    if (files.insert(stem + ".bmp").second) stems.push_back(stem);
  }
  for (const std::string& file : files) dir.Write("item/" + file, "x");
  std::vector<std::string> asked;
  while (asked.size() < 21000) {
    std::string stem = edited(stems[random() % stems.size()]);
    if (random() % 2 == 0) stem = edited(stem);
    if (!stem.empty() && !files.contains(stem + ".bmp")) asked.push_back(stem + ".bmp");
  }
  // Every text one byte added, dropped or changed, or two neighbours
  // swapped, over the bytes that the names hold.
  const std::string bytes = letters + ".bmp";
  const auto firstOneEditAway = [&](const std::string& question) {
    std::set<std::string> edits;
    for (size_t at = 0; at <= question.size(); ++at) {
      for (const char c : bytes) edits.insert(question.substr(0, at) + c + question.substr(at));
      if (at == question.size()) continue;
      edits.insert(question.substr(0, at) + question.substr(at + 1));
      for (const char c : bytes) {
        std::string changed = question;
        changed[at] = c;
        edits.insert(changed);
      }
      if (at + 1 < question.size()) {
        std::string swapped = question;
        std::swap(swapped[at], swapped[at + 1]);
        edits.insert(swapped);
      }
    }
    for (const std::string& edit : edits) {  // in byte order
      if (edit != question && files.contains(edit)) return "did you mean " + edit + "?";
    }
    return std::string();
  };
  const FolderTree tree{NativePath(dir / "item")};
  const MissingHints hints(tree, std::nullopt);
  std::vector<std::string> batch(asked.size()), expected(asked.size());
  for (const MissingHints::Hint& hint :
       hints.For(asked.size(), [&](size_t k, std::string&text) { text = asked[k]; })) {
    batch[hint.asked] = hints.Text(hint);
  }
  size_t hinted = 0;
  for (size_t k = 0; k < asked.size(); ++k) {
    expected[k] = firstOneEditAway(asked[k]);
    hinted += !expected[k].empty();
  }
  EXPECT_GT(hinted, asked.size() / 3);
  EXPECT_LT(hinted, asked.size());
  EXPECT_EQ(batch, expected);
}

// Many names asked at once, in runs on two threads, with the names that
// have a hint bunched unevenly and at the edges of runs: each gets the hint
// it gets when asked alone, and only those do.
TEST(MissingHints, ManyNamesAtOnceGetTheHintsOfEachAlone) {
  test_support::TempDir dir;
  for (const char* file : {"alpha.bmp", "beta.png", "sub/gamma.bmp", "delta.bmp"}) {
    dir.Write(std::string("item/") + file, "x");
  }
  const FolderTree tree{NativePath(dir / "item")};
  const MissingHints hints(tree, std::nullopt);
  constexpr size_t kNames = 50000;
  const char* const kHinted[] = {"alpa.bmp", "beta.bmp", "gamma.bmp", "deltq.bmp"};
  std::vector<std::string> asked;
  for (size_t k = 0; k < kNames; ++k) asked.push_back("none" + std::to_string(k) + ".bmp");
  size_t hinted = 0;
  for (const size_t at : {0, 1, 2, 4095, 4096, 4097, 8191, 8192, 49999}) {
    asked[at] = kHinted[hinted++ % 4];
  }
  for (size_t at = 20000; at < 23000; ++at) asked[at] = kHinted[hinted++ % 4];
  std::vector<std::string> batch(kNames), single(kNames);
  for (const MissingHints::Hint& hint :
       hints.For(kNames, [&](size_t k, std::string&name) { name = asked[k]; })) {
    batch[hint.asked] = hints.Text(hint);
  }
  size_t withHint = 0;
  for (size_t k = 0; k < kNames; ++k) {
    single[k] = hints.For(asked[k]);
    withHint += !single[k].empty();
  }
  EXPECT_EQ(withHint, hinted);
  EXPECT_EQ(batch, single);
}

// Entries that miss the same sprite share its hint, in a table big enough
// to be asked in runs: each entry gets the hint its name gets alone.
TEST(Findings, EveryEntryThatMissesASpriteGetsItsHint) {
  test_support::TempDir dir;
  for (const char* file : {"alpha.png", "sub/beta.bmp", "gamma.bmp"}) {
    dir.Write(std::string("item/") + file, "x");
  }
  const char* const kNames[] = {"alpha", "beta", "Alpha", "gamna", "gamma"};
  ItemTable table;
  constexpr size_t kEntries = 70000;
  for (size_t i = 0; i < kEntries; ++i) {
    table.IdList.push_back(std::to_string(i));
    // Every seventh entry names a sprite of its own, which has no hint.
    table.SpriteNameList.push_back(i % 7 == 6 ? "none" + std::to_string(i) : kNames[i % 7 % 5]);
    table.LineList.push_back(static_cast<uint32_t>(i + 1));
    ++table.EntryCount;
  }
  const SpriteSearch search = LookUpSprites(table, dir / "item");
  const Findings findings = Findings::Of(search, NativePath(dir / "item"), false);
  const FolderTree tree{NativePath(dir / "item")};
  const MissingHints hints(tree, std::nullopt);
  size_t notes = 0;
  for (size_t i = 0; i < kEntries; ++i) {
    const std::string alone = hints.For(std::string(table.SpriteNameList[i]) + ".bmp");
    ASSERT_EQ(findings.Note(i), alone) << "entry " << i;
    notes += !alone.empty();
  }
  // alpha (twice), beta, Alpha and gamna: five in seven entries.
  EXPECT_EQ(notes, kEntries / 7 * 5);
}

// Read in a code page, a note names files as the report shows them: each
// component that is not UTF-8 decoded on its own, the others kept.
TEST(Findings, NotesShowRawLegacyNamesDecodedComponentByComponent) {
  test_support::TempDir dir;
  // A folder named in raw cp1251 ("\u041e\u0440\u0443\u0436\u0438\u0435") holding UTF-8 names.
  dir.Write("item/\xce\xf0\xf3\xe6\xe8\xe5/\u043c\u0435\u0447.png", "x");
  dir.Write("item/\xc4\xd0\xc0\xca\xce\xcd.bmp", "x");  // "\u0414\u0420\u0410\u041a\u041e\u041d"
  dir.Write("item/\u0434\u0440\u0430\u043a\u043e\u043d.bmp", "x");
  const SpriteSearch search =
      LookUpSprites(TableOf({"\xee\xf0\xf3\xe6\xe8\xe5\\\xec\xe5\xf7", "\xc4\xf0\xe0\xea\xee\xed"}),
                    dir / "item", CodePageChoice::Fixed(CodePage::kCp1251));
  const Findings findings = Findings::Of(search, NativePath(dir / "item"), false);
  EXPECT_EQ(findings.Note(0),
            "did you mean \u041e\u0440\u0443\u0436\u0438\u0435/\u043c\u0435\u0447.png?");
  EXPECT_EQ(findings.Note(1),
            "2 files differ only in case: \u0414\u0420\u0410\u041a\u041e\u041d.bmp, "
            "\u0434\u0440\u0430\u043a\u043e\u043d.bmp; id also on line 1");
}

}  // namespace
}  // namespace zelbrin
