// Outputs never lose or take files that are not theirs: temporary names are
// claimed, a name taken during the run is resolved again, an input is never
// replaced, and an HLS set is written under temporary names.
#include "RunnerFixture.h"
#include "engine/output/ClaimLock.h"
#include "engine/output/OutputFiles.h"
#include "engine/process/MediaProbe.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

using namespace tessaly::test;

namespace {

TEST(OutputFiles, TemporaryNamesAreClaimedExclusively)
{
  QTemporaryDir dir;
  const QString output = dir.filePath(QStringLiteral("a.mp4"));
  const QString prefix = QStringLiteral("[converting] ");
  QStringList claimed;
  // The same output path is asked for three times. Each claim has to see the ones before it, so
  // the numbering runs from the bare name to (2) and then (3).
  for (int i = 0; i < 3; ++i)
    claimed << QFileInfo(ClaimTemporaryOutput(output, prefix)).fileName();
  EXPECT_EQ(claimed, (QStringList{QStringLiteral("[converting] a.mp4"), QStringLiteral("[converting] a (2).mp4"),
                                  QStringLiteral("[converting] a (3).mp4")}));
  // A claim leaves a real file in the folder, which is what makes the next caller move on to
  // another number.
  EXPECT_EQ(FolderEntries(dir.path()).size(), 3);
  // A candidate the caller refuses is skipped.
  const QString next = ClaimTemporaryOutput(
      output, prefix, nullptr, [](const QString& candidate) { return !candidate.endsWith(QStringLiteral("(4).mp4")); });
  // Numbers 2 and 3 are already on disk and the filter turns down 4, so the first name that is
  // both free and accepted is 5.
  EXPECT_EQ(QFileInfo(next).fileName(), QStringLiteral("[converting] a (5).mp4"));
  QString failure;
  // The parent folder is not created on demand: a claim inside a missing folder returns an empty
  // path and fills in the failure text.
  EXPECT_TRUE(ClaimTemporaryOutput(dir.filePath(QStringLiteral("missing/a.mp4")), prefix, &failure).isEmpty());
  EXPECT_FALSE(failure.isEmpty());
}

TEST(OutputFiles, RenameWithoutReplaceLeavesAnExistingTarget)
{
  QTemporaryDir dir;
  const QString from = dir.filePath(QStringLiteral("from"));
  const QString to = dir.filePath(QStringLiteral("to"));
  WriteBytes(from, "new");
  WriteBytes(to, "old");
  // The result tells three outcomes apart: 0 when the file was moved, 1 when the target already
  // exists, and -1 when the rename failed.
  EXPECT_EQ(RenameNoReplace(from, to), 1);
  EXPECT_EQ(ReadBytes(to), "old");
  EXPECT_EQ(RenameReplace(from, to), 0);
  EXPECT_EQ(ReadBytes(to), "new");
  EXPECT_FALSE(QFileInfo::exists(from));
  // A folder in the way is never swapped with the file.
  const QString folder = dir.filePath(QStringLiteral("folder"));
  // The folder is given contents so that a swap or a removal would show up in the checks below.
  QDir().mkpath(folder + QStringLiteral("/inside"));
  WriteBytes(from, "file");
  EXPECT_EQ(RenameReplace(from, folder), -1);
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
  EXPECT_EQ(ReadBytes(from), "file");
  // The refused rename left the source in place, so it is cleared before the next case.
  QFile::remove(from);
  WriteBytes(from, "again");
  EXPECT_EQ(RenameNoReplace(from, dir.filePath(QStringLiteral("free"))), 0);
  EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("free"))), "again");
}

class OutputSafety : public RunnerTest {
 protected:
  // Builds the path of a name in the destination folder. It does not create the folder, so tests
  // that put files there themselves may have to make it first.
  QString Out(const char* name) const { return QDir(out).filePath(QString::fromUtf8(name)); }
};

TEST_F(OutputSafety, AnotherRunsTemporaryFileIsLeftAlone)
{
  ScopedFakeEncoder fake("success");
  // A live run holds the lock on its claim.
  QDir().mkpath(out);
  // This object has to stay in scope until the task has run, because the claim stands for a live
  // run only while its lock is held.
  CClaimLock live;
  ASSERT_EQ(live.CreateLocked(Out("[converting] clip.mp4")), 0);
  WriteBytes(Out("[converting] clip.mp4"), "another run is writing this");
  auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_mp4");
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->GetStatus().detail.toStdString();
  EXPECT_EQ(ReadBytes(Out("[converting] clip.mp4")), "another run is writing this");
  EXPECT_EQ(QFileInfo(Out("clip.mp4")).size(), 4096);  // what the fake encoder wrote
  // The list is exact: the other run's file and the finished output. Whatever temporary name this
  // run used must be gone by the end.
  EXPECT_EQ(FolderEntries(out), (QStringList{QStringLiteral("[converting] clip.mp4"), QStringLiteral("clip.mp4")}));
}

// Puts a file under the final name while the encoder runs, as another run or the user would.
class AppearingFileObserver final : public CountingObserver {
 public:
  explicit AppearingFileObserver(QString path) : m_path(std::move(path)) {}
  void OnTaskProgress(CConvertTask& task) override
  {
    CountingObserver::OnTaskProgress(task);
    // Progress can be reported many times. Writing only when nothing is there keeps a later call
    // from overwriting a file that has since been put under this name.
    if (!QFileInfo::exists(m_path))
      WriteBytes(m_path, "appeared");
  }

 private:
  QString m_path;
};

// The name is free when the conversion starts and is taken while the encoder runs, so the policy
// has to be applied again at the end. A new name leaves the newcomer alone, a cancel discards the
// finished conversion, and a replace puts the 4096 encoded bytes over it.
TEST_F(OutputSafety, ANameTakenDuringTheRunIsResolvedByThePolicy)
{
  struct Case {
    int policy;
    std::vector<FileExistsAnswer> answers;
    RunOutcome result;
    const char* outputName;     // where the conversion ends; empty when canceled
    const char* appearedKeeps;  // what the file that appeared holds afterwards
  } cases[] = {
      {OVERWRITE_ALWAYS_NEW_NAME, {}, RunOutcome::Completed, "clip (1).mp4", "appeared"},
      {OVERWRITE_ALWAYS_CANCEL, {}, RunOutcome::Canceled, "", "appeared"},
      {OVERWRITE_PROMPT, {{OVERWRITE_CANCEL, {}}}, RunOutcome::Canceled, "", "appeared"},
      {OVERWRITE_PROMPT, {{OVERWRITE_NEW_NAME, QStringLiteral("mine")}}, RunOutcome::Completed, "mine.mp4", "appeared"},
      {OVERWRITE_ALWAYS_REPLACE, {}, RunOutcome::Completed, "clip.mp4", nullptr},
  };
  ScopedFakeEncoder fake("success");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    // Without this, the clip.mp4 left by the previous case would already be a conflict at the
    // start, and the late conflict would not be tested.
    QDir(out).removeRecursively();
    settings->SetOverwrite(c.policy);
    answers = c.answers;
    auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_mp4");
    AppearingFileObserver appearing(Out("clip.mp4"));
    // The runner is built here rather than through Run so that it reports to the observer that
    // creates the file.
    CConvertRunner runner(*task, &appearing, Environment(), nullptr);
    EXPECT_EQ(runner.Run(), c.result);
    // Null marks the replace case, where the newcomer is gone and the size check below covers the
    // file that took its place.
    if (c.appearedKeeps) {
      EXPECT_EQ(ReadBytes(Out("clip.mp4")), QByteArray(c.appearedKeeps));
    }
    if (*c.outputName) {
      EXPECT_EQ(task->OutputPath(), Out(c.outputName));
      EXPECT_EQ(QFileInfo(Out(c.outputName)).size(), 4096);
      EXPECT_EQ(task->GetStatus().text, QStringLiteral("Completed"));
    } else {
      // A cancel by stored policy and a cancel by answer end with the same detail text.
      EXPECT_EQ(task->GetStatus().detail, QStringLiteral("file already exists"));
    }
    // Holds for the canceled cases too: a finished conversion that may not take its name must not
    // stay behind under its temporary one.
    for (const QString& name : FolderEntries(out))
      EXPECT_FALSE(name.startsWith(QStringLiteral("[converting]"))) << name.toStdString();
  }
}

TEST_F(OutputSafety, AnOutputNeverReplacesItsOwnInput)
{
  ScopedFakeEncoder fake("success");
  const QString input = dir.filePath(QStringLiteral("in/clip.mp4"));
  QDir().mkpath(QFileInfo(input).path());
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  const QByteArray original = ReadBytes(input);
  QDir().mkpath(out);
  // The same file under another name in the destination.
  ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(Out("linked.mp4")).constData()), 0);

  // In the first case the output path is the input itself, and in the third it is the hard link,
  // so replacing must fail in both. In the second the policy picks a free name beside the input,
  // so the conversion completes as "clip (1).mp4".
  struct Case {
    bool sameFolder;
    const char* outputName;
    int policy;
    RunOutcome result;
    const char* writes;  // the output's file name; empty when the task fails
  } cases[] = {
      {true, "", OVERWRITE_ALWAYS_REPLACE, RunOutcome::Failed, ""},
      {true, "", OVERWRITE_ALWAYS_NEW_NAME, RunOutcome::Completed, "clip (1).mp4"},
      {false, "linked", OVERWRITE_ALWAYS_REPLACE, RunOutcome::Failed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputName);
    settings->SetOverwrite(c.policy);
    auto task = ConvertTask(input, "VF_mp4");
    if (c.sameFolder)
      task->options.flags |= kOptionSameFolder;
    // An empty name leaves the output named after the input, which is how the same-folder cases
    // come to collide with it.
    task->options.outputName = QString::fromLatin1(c.outputName);
    EXPECT_EQ(Run(*task), c.result);
    // Checked after failures and successes alike, since the input has to keep its bytes whatever
    // the outcome.
    EXPECT_EQ(ReadBytes(input), original);
    if (*c.writes) {
      EXPECT_EQ(QFileInfo(task->OutputPath()).fileName(), QString::fromLatin1(c.writes));
    } else {
      EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed"));
      EXPECT_TRUE(task->GetStatus().detail.contains(QStringLiteral("would replace its own input")))
          << task->GetStatus().detail.toStdString();
    }
  }

  // Nor does a merge replace one of its segments.
  settings->SetOverwrite(OVERWRITE_ALWAYS_REPLACE);
  auto merge = std::make_unique<CConvertTask>();
  merge->kind = kTaskMerge;
  merge->segments = {dir.filePath(QStringLiteral("in/s1.ts")), dir.filePath(QStringLiteral("in/s2.ts"))};
  const QByteArray first = ReadBytes(FixturePath(QStringLiteral("hls/seg000.ts")));
  WriteBytes(merge->segments[0], first);
  WriteBytes(merge->segments[1], ReadBytes(FixturePath(QStringLiteral("hls/seg001.ts"))));
  merge->options.outputFolder = dir.filePath(QStringLiteral("in"));
  // Together with the folder above, this names exactly the path of the first segment, so the
  // replace policy would otherwise allow the merge to overwrite what it reads.
  merge->options.outputName = QStringLiteral("s1.ts");
  EXPECT_EQ(Run(*merge), RunOutcome::Failed);
  EXPECT_EQ(ReadBytes(merge->segments[0]), first);
}

}  // namespace

namespace {

// Asks for a stop at the first progress it hears.
class StopAtFirstProgress final : public CountingObserver {
 public:
  explicit StopAtFirstProgress(std::atomic<int>& stop) : m_stop(stop) {}
  void OnTaskProgress(CConvertTask& task) override
  {
    CountingObserver::OnTaskProgress(task);
    // The runner is handed the address of this same atomic, so a store made inside the callback
    // reaches the run that is reporting. The atomic must outlive both the observer and the runner.
    m_stop = 2;
  }

 private:
  std::atomic<int>& m_stop;
};

TEST_F(OutputSafety, HlsSegmentsAreResolvedWithTheirPlaylist)
{
  struct Case {
    int policy;
    RunOutcome result;
    const char* playlist;  // the output; empty when canceled
    const char* segment;   // its first segment
  } cases[] = {
      {OVERWRITE_ALWAYS_NEW_NAME, RunOutcome::Completed, "clip (1).m3u8", "clip (1)-0000.ts"},
      {OVERWRITE_ALWAYS_CANCEL, RunOutcome::Canceled, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    QDir(out).removeRecursively();
    // Another set's segment, with no playlist of that name.
    WriteBytes(Out("clip-0000.ts"), "mine");
    settings->SetOverwrite(c.policy);
    auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_hls");
    ASSERT_EQ(Run(*task), c.result) << task->EncoderErrorTail().toStdString();
    EXPECT_EQ(ReadBytes(Out("clip-0000.ts")), "mine");
    QStringList left = FolderEntries(out);
    // With the file that was there beforehand taken out, the list holds only what this run left.
    left.removeAll(QStringLiteral("clip-0000.ts"));
    if (!*c.playlist) {
      EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
      continue;
    }
    EXPECT_EQ(task->OutputPath(), Out(c.playlist));
    for (const QString& name : left)
      EXPECT_TRUE(name.startsWith(QStringLiteral("clip (1)"))) << name.toStdString();
    const QString text = QString::fromUtf8(ReadBytes(Out(c.playlist)));
    // The newlines on both sides require the segment to be a whole line of the playlist: a bare
    // file name with no folder in front of it.
    EXPECT_TRUE(text.contains(QStringLiteral("\n") + QString::fromLatin1(c.segment) + QStringLiteral("\n")))
        << text.toStdString();
    // The set is written under temporary names, so the playlist's own text has to carry the final
    // names and not just the files on disk.
    EXPECT_FALSE(text.contains(QStringLiteral("[converting]")));
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, Out(c.playlist), nullptr), 0);
    // The duration is in microseconds, so a four-second clip gives about 4,000,000 / 1e6 = 4.0.
    EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);
  }
}

TEST_F(OutputSafety, AStoppedHlsRunLeavesOnlyWhatWasThere)
{
  WriteBytes(Out("long-0000.ts"), "mine");
  // Replacing is allowed here, so the existing segment survives only if nothing is replaced before
  // the run has completed.
  settings->SetOverwrite(OVERWRITE_ALWAYS_REPLACE);
  auto task = ConvertTask(FixturePath(QStringLiteral("long.mp4")), "VF_hls");
  // Writes a playlist and its first segment, then converts until it is stopped.
  ScopedFakeEncoder fake("slow");
  std::atomic<int> stop{0};
  StopAtFirstProgress stopper(stop);
  CConvertRunner runner(*task, &stopper, Environment(), &stop);
  EXPECT_EQ(runner.Run(), RunOutcome::Canceled);
  // The stopped run's playlist and segment must both be removed, leaving the one file that was
  // there before.
  EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("long-0000.ts")});
  EXPECT_EQ(ReadBytes(Out("long-0000.ts")), "mine");
}

}  // namespace

namespace {

TEST_F(OutputSafety, MergedFileNamesSayWhatTheyHold)
{
  const QString in = dir.filePath(QStringLiteral("in"));
  QDir().mkpath(in);
  for (const char* name : {"seg000.ts", "seg001.ts"})
    ASSERT_TRUE(
        QFile::copy(FixturePath(QStringLiteral("hls/") + QLatin1String(name)), QDir(in).filePath(QLatin1String(name))));
  // An init segment and a fragment: bytes that are not MPEG-TS.
  WriteBytes(QDir(in).filePath(QStringLiteral("it's 1.m4s")),
             ReadBytes(FixturePath(QStringLiteral("hls_fmp4/init.mp4"))));
  WriteBytes(QDir(in).filePath(QStringLiteral("it's 2.m4s")),
             ReadBytes(FixturePath(QStringLiteral("hls_fmp4/seg0.m4s"))));

  // With no name given, the output is named after what the segment names share, without the
  // counter or the space before it: seg000 and seg001 give "seg". The extension then follows the
  // content, .ts for MPEG-TS and .mp4 for fragments. In "show.s01e01" the part after the dot is
  // not taken for an extension, so .mp4 is appended, while an explicit .ts is kept.
  struct Case {
    QStringList segments;
    const char* outputName;
    const char* expected;
  } cases[] = {
      {{QStringLiteral("seg000.ts"), QStringLiteral("seg001.ts")}, "", "seg.ts"},  // MPEG-TS appended byte by byte
      {{QStringLiteral("it's 1.m4s"), QStringLiteral("it's 2.m4s")}, "", "it's.mp4"},
      {{QStringLiteral("it's 1.m4s"), QStringLiteral("it's 2.m4s")}, "show.s01e01", "show.s01e01.mp4"},
      {{QStringLiteral("it's 1.m4s"), QStringLiteral("it's 2.m4s")}, "joined.ts", "joined.ts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto task = std::make_unique<CConvertTask>();
    task->kind = kTaskMerge;
    for (const QString& segment : c.segments)
      task->segments << QDir(in).filePath(segment);
    task->mergeMethod = kMergeBinary;
    // The folder is not emptied between cases. The four expected names differ, so no case runs
    // into the output of another.
    task->options.outputFolder = out;
    task->options.outputName = QString::fromLatin1(c.outputName);
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->GetStatus().detail.toStdString();
    EXPECT_EQ(task->OutputPath(), Out(c.expected));
  }
}

}  // namespace
