/*
 * Compares the whole preview text of a day with a literal, so wording, order, indentation and
 * totals are all fixed here. previewOf() feeds schedule bytes to a real ScheduleCheck, whose
 * callback passes each line's outcomes to the preview. No date for today is given, so the lines
 * about the next run stay out.
 */
#include "check/day_preview.h"

#include <gtest/gtest.h>

#include <sstream>

#include "check/console_text.h"
#include "support/no_files.h"
#include "support/scripted_host.h"

namespace wochlauf::check {
namespace {

// The day runs of these tests look at no file.
testing::NoFiles noFiles;

std::string previewOf(const std::string& bytes, int day, const std::string& title) {
  std::ostringstream out;
  DayPreview preview(out, day, title);
  ScheduleCheck check("C:\\BATCH", noFiles, {},
                      [&](long n, const std::string& text, bool, const Outcomes& o) {
                        preview.line(n, text, o);
                      });
  // The check has to finish before the preview does: the return commands that the preview prints
  // are known only at the end of the schedule.
  check.feed(bytes);
  check.finish();
  preview.finish(check);
  return withoutMarks(out.str());
}

TEST(DayPreview, EntriesInRunOrderWithTheirCommandsWaitsAndTheReturn) {
  EXPECT_EQ(previewOf(testing::kWorkedExampleSchedule, 0, "Mo, 2004-04-12"),
            "Lauf am Mo, 2004-04-12, in dieser Reihenfolge:\n"
            "   1  Zeile 2: MoDiMiDoFr  5   c:\\batch\\backup.bat\n"
            "        > call c:\\batch\\backup.bat\n"
            "        warten 5 s\n"
            "   2  Zeile 4: Mo,Fr      30   +\"C:\\Programme\\Viren Scan\\scan.exe\" /alle\n"
            "        > C:\n"
            "        > cd \"C:\\Programme\\Viren Scan\"\n"
            "        > scan.exe /alle\n"
            "        warten 30 s\n"
            "      R\x81" "ckkehr ins Startverzeichnis:\n"
            "        > C:\n"
            "        > cd C:\\BATCH\n"
            "Summe: 2 Starts, 35 s Wartezeit (so lange dauert der Lauf mindestens).\n");
}

// The preview shows the hand-over as the run makes it: a name that holds a
// character the interpreter reads specially is quoted, in the log's texts not.
TEST(DayPreview, ShowsTheQuotesOfANameTheInterpreterReadsSpecially) {
  // Only the part that needs quotes gets them: the directory with "&" in the first entry, the
  // program name with ";" in the second, while C:\T stays bare.
  EXPECT_EQ(previewOf("Mo 1 +C:\\Tom&Jerry\\run.bat\r\nMo 2 +C:\\T\\a;b.exe -v\r\n", 0, "Mo"),
            "Lauf am Mo, in dieser Reihenfolge:\n"
            "   1  Zeile 1: Mo 1 +C:\\Tom&Jerry\\run.bat\n"
            "        > C:\n"
            "        > cd \"C:\\Tom&Jerry\"\n"
            "        > call run.bat \n"
            "        warten 1 s\n"
            "   2  Zeile 2: Mo 2 +C:\\T\\a;b.exe -v\n"
            "        > C:\n"
            "        > cd C:\\T\n"
            "        > \"a;b.exe\" -v\n"
            "        warten 2 s\n"
            "      R\x81" "ckkehr ins Startverzeichnis:\n"
            "        > C:\n"
            "        > cd C:\\BATCH\n"
            "Summe: 2 Starts, 3 s Wartezeit (so lange dauert der Lauf mindestens).\n");
}

TEST(DayPreview, ARefusalAndAStopEndTheRunWithoutItsReturn) {
  const std::string text =
      previewOf("Mi 1 " + std::string(123, 'x') + "\r\nMi 4000 b\r\nMi 1 c\r\n", 2, "Mi");
  EXPECT_EQ(text,
            "Lauf am Mi, in dieser Reihenfolge:\n"
            "   1  Zeile 1: Mi 1 " + std::string(123, 'x') + "\n"
            "        verweigert: Das Kommando \"" + std::string(123, 'x') +
                "\" ist zu lang. / Die Gesamtlaenge darf nicht mehr als 122 Zeichen "
                "betragen! / DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!\n"
                "        warten 1 s\n"
                "      Zeile 2: Mi 4000 b\n"
                "        STOPP: Wartezeit l\x84nger als 1 Stunde, der Lauf endet hier;\n"
                "        die folgenden Zeilen, das ENDE im Protokoll und die R\x81" "ckkehr\n"
                "        ins Startverzeichnis entfallen.\n"
                "Summe: 0 Starts, 1 s Wartezeit (so lange dauert der Lauf mindestens); "
                "STOPP in Zeile 2.\n");
}

// Index 5 is Saturday, which no entry of the example names. With nothing selected there is no
// return to the start directory either, so only the heading, the notice and a sum of zeros remain.
TEST(DayPreview, ADayWithoutEntriesSaysWhatTheRunReports) {
  EXPECT_EQ(previewOf(testing::kWorkedExampleSchedule, 5, "Sa"),
            "Lauf am Sa, in dieser Reihenfolge:\n"
            "      Kein Eintrag gilt an diesem Tag: der Lauf meldet \"Es wurde kein Programm "
            "gestartet.\"\n"
            "Summe: 0 Starts, 0 s Wartezeit (so lange dauert der Lauf mindestens).\n");
}

}  // namespace
}  // namespace wochlauf::check
