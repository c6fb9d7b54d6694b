/*
 * Checks the path functions, mostly with tables of an input and its expected result, where a
 * failing row prints its input. Several rows repeat the same hard shapes across functions: a drive
 * without a backslash, a dot inside a directory name, an empty text. Together they show that the
 * functions agree on where the name starts and what counts as an extension.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace {

// Holds views only, so the texts must outlive the table; the string literals used here do.
struct PathCase {
  std::string_view in, out;
};

TEST(FileNamePart, StripsTheDirectoryOfDriveAndRootedPaths) {
  const PathCase cases[] = {
      {"C:\\PCB\\FOO.ZIP", "FOO.ZIP"},
      {"C:/PCB/FOO.ZIP", "FOO.ZIP"},
      {"\\PCB\\FOO.ZIP", "FOO.ZIP"},
      {"/PCB/FOO.ZIP", "FOO.ZIP"},
      {"a:/x/y", "y"},
      {"C:FOO", "FOO"},
      {"C:", ""},
      {"AB", "AB"},
      {"PCB\\FOO.ZIP", "PCB\\FOO.ZIP"},  // relative: as given
      {"PCB/FOO.ZIP", "PCB/FOO.ZIP"},
      {"FOO.ZIP", "FOO.ZIP"},
      {"1:\\X", "1:\\X"},  // first character below 'A'
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_part(c.in).view(), c.out) << c.in;
}

TEST(DirPart, UpToTheLastSeparatorWithoutTrailingBackslash) {
  // "C:\FILE" and "C:FILE" both give "C:", since the backslash is removed but the colon is part of
  // the directory.
  const PathCase cases[] = {
      {"C:\\PCB\\MAIN\\FILE", "C:\\PCB\\MAIN"},
      {"C:FILE", "C:"},
      {"FILE", ""},
      {"C:\\FILE", "C:"},
      {"\\PCB\\", "\\PCB"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dir_part(c.in).view(), c.out) << c.in;
}

TEST(BaseName, NameWithoutDirectoryOrExtension) {
  const PathCase cases[] = {
      {"C:\\PCB\\FOO.ZIP", "FOO"}, {"C:\\A.B\\FOO", "FOO"}, {"FOO.TAR.GZ", "FOO.TAR"},
      {"C:FOO.ZIP", "FOO"},        {"TALLY", "TALLY"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(base_name(c.in).view(), c.out) << c.in;
}

TEST(StripExtension, DropsTheLastExtensionOnly) {
  const PathCase cases[] = {
      {"FOO.TAR.GZ", "FOO.TAR"},
      {"FOO", "FOO"},
      {"FOO.", "FOO"},
      {"C:\\A.B\\FOO.ZIP", "C:\\A.B\\FOO"},
      {"C:\\A.B\\FOO", "C:\\A.B\\FOO"},  // a dotted directory is not an extension
  };
  for (const auto& c : cases) EXPECT_EQ(strip_extension(c.in).view(), c.out) << c.in;
}

TEST(JoinPath, AddsOneBackslashAndUpperCases) {
  EXPECT_EQ(join_path("c:\\pcb", "users").view(), "C:\\PCB\\USERS");
  EXPECT_EQ(join_path("C:\\PCB\\", "x").view(), "C:\\PCB\\X");
  // An empty directory still gets a backslash, so the result is rooted.
  EXPECT_EQ(join_path("", "pcboard.sys").view(), "\\PCBOARD.SYS");
  EXPECT_EQ(join_path("c:\\\x82", "a").view(), "C:\\\x82\\A");  // ASCII letters only
  const std::string long_dir = "C:\\" + std::string(60, 'D');
  // The 63-character directory is cut to "C:\" and 47 D's, which leaves no room for the backslash
  // or the name.
  EXPECT_EQ(join_path(long_dir, "X").size(), 50u);
  EXPECT_EQ(join3_upper("c:\\pcb\\", "main\\", "x.dat").view(), "C:\\PCB\\MAIN\\X.DAT");
  // 30 a's and 20 of the b's fill the 50 characters; the c is lost.
  EXPECT_EQ(join3_upper(std::string(30, 'a'), std::string(30, 'b'), "c").size(), 50u);
}

TEST(HasExtension, DotWithNoBackslashAfterIt) {
  EXPECT_TRUE(has_extension("FOO.ZIP"));
  // A final dot counts as an extension, which is why default_extension_of leaves "FOO." unchanged.
  EXPECT_TRUE(has_extension("FOO."));
  EXPECT_FALSE(has_extension("FOO"));
  EXPECT_FALSE(has_extension("C:\\A.B\\FOO"));
  // The dot is followed by a backslash, so it belongs to the directory.
  EXPECT_FALSE(has_extension(".\\FOO"));
  EXPECT_FALSE(has_extension(""));
}

TEST(DefaultExtensionOf, AddsTheExtensionOnlyWhenThereIsNone) {
  EXPECT_EQ(default_extension_of("FOO", "ZIP").view(), "FOO.ZIP");
  EXPECT_EQ(default_extension_of("FOO.", "ZIP").view(), "FOO.");
  EXPECT_EQ(default_extension_of("FOO.ARC", "ZIP").view(), "FOO.ARC");
  EXPECT_EQ(default_extension_of("C:\\A.B\\FOO", "ZIP").view(), "C:\\A.B\\FOO.ZIP");
  EXPECT_EQ(default_extension_of("FOO*", "ZIP").view(), "FOO*.ZIP");
}

}  // namespace
}  // namespace support
