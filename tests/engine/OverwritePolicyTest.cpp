/*
 * Exercises how an output path that already exists is turned into a decision and a final path.
 * ResolveOutputConflict takes the path and the policy by reference and may change both; it returns
 * 0 when nothing is in the way and 1 when there was a conflict. A stored "always" policy decides
 * alone, and other values go to the prompt function, played here by a scripted object that also
 * records what it was asked. The later tests cover the variant that keeps its policy in a store,
 * the numbering of free names and the creation of folder trees.
 */
#include "engine/output/OverwritePolicy.h"
#include "services/FolderTree.h"
#include "support/FakeOverwriteStore.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>

namespace {

// Stands in for dialog 501: hands out scripted answers and records each question.
class ScriptedPrompt {
 public:
  explicit ScriptedPrompt(std::deque<FileExistsAnswer> answers) : m_answers(std::move(answers)) {}

  PromptFileExists Function()
  {
    // The returned function captures this object by pointer, so the prompt must outlive every call
    // made through it.
    return [this](const FileExistsQuestion& question) {
      // Recorded before the script is checked, so a question without an answer still shows up in
      // the count.
      m_questions.push_back(question);
      if (m_answers.empty()) {
        ADD_FAILURE() << "prompt asked more often than scripted";
        // A cancel ends the resolving, whereas an unusable answer would make it ask again and the
        // test could loop forever.
        return FileExistsAnswer{OVERWRITE_CANCEL, {}};
      }
      FileExistsAnswer answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    };
  }
  const std::vector<FileExistsQuestion>& Questions() const { return m_questions; }

 private:
  std::deque<FileExistsAnswer> m_answers;
  std::vector<FileExistsQuestion> m_questions;
};

class OutputConflict : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return m_dir.filePath(name); }
  // Creates a one-byte file, so the name counts as taken, and returns its full path. The parent
  // folder has to exist already.
  QString Touch(const QString& name) const
  {
    QFile file(PathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write("x");
    return file.fileName();
  }

  // Each test gets its own fixture object and so its own empty folder, which is deleted with it.
  // Files touched in one test are never seen by another.
  QTemporaryDir m_dir;
};

}  // namespace

TEST_F(OutputConflict, NoExistingFileChangesNothing)
{
  ScriptedPrompt prompt({});
  for (int policy : {0, 11, 12, 13}) {
    QString path = PathOf(QStringLiteral("free.mp4"));
    // A copy, because the call may write to its policy argument and the loop value is needed for
    // the comparison.
    int resolved = policy;
    EXPECT_EQ(ResolveOutputConflict(path, resolved, prompt.Function()), 0);
    EXPECT_EQ(path, PathOf(QStringLiteral("free.mp4")));
    EXPECT_EQ(resolved, policy);
  }
  EXPECT_TRUE(prompt.Questions().empty());
}

// Replace and cancel both leave the path as it was, so a caller has to look at the policy, not the
// path, to tell them apart. For the new name, "a (1).mp4" is taken as well, which makes "a
// (2).mp4" the first free one.
TEST_F(OutputConflict, StoredPoliciesDecideWithoutPrompt)
{
  const QString existing = Touch(QStringLiteral("a.mp4"));
  Touch(QStringLiteral("a (1).mp4"));
  ScriptedPrompt prompt({});

  struct Case {
    int policy;
    QString expectedPath;
  } cases[] = {
      {OVERWRITE_ALWAYS_REPLACE, existing},
      {OVERWRITE_ALWAYS_CANCEL, existing},
      {OVERWRITE_ALWAYS_NEW_NAME, PathOf(QStringLiteral("a (2).mp4"))},
  };
  for (const Case& c : cases) {
    QString path = existing;
    int policy = c.policy;
    EXPECT_EQ(ResolveOutputConflict(path, policy, prompt.Function()), 1);
    EXPECT_EQ(policy, c.policy);
    EXPECT_EQ(path, c.expectedPath) << c.policy;
  }
  EXPECT_TRUE(prompt.Questions().empty());
}

// The answer's action replaces the incoming policy, and a typed title gets the original folder and
// extension: "typed" becomes typed.mp4. The last two cases show that an unknown value such as 7,
// or a one-time replace left over from before, does not decide anything and still leads to a
// question.
TEST_F(OutputConflict, PromptAnswers)
{
  const QString existing = Touch(QStringLiteral("clip.mp4"));
  struct Case {
    int policyIn;  // 0 or any value that is not a stored "always" policy
    FileExistsAnswer answer;
    int expectedPolicy;
    QString expectedPath;
  } cases[] = {
      {0, {OVERWRITE_NEW_NAME, QStringLiteral("typed")}, OVERWRITE_NEW_NAME, PathOf(QStringLiteral("typed.mp4"))},
      {0,
       {OVERWRITE_ALWAYS_NEW_NAME, QStringLiteral("typed")},
       OVERWRITE_ALWAYS_NEW_NAME,
       PathOf(QStringLiteral("typed.mp4"))},
      {0, {OVERWRITE_REPLACE, {}}, OVERWRITE_REPLACE, existing},
      {0, {OVERWRITE_ALWAYS_REPLACE, {}}, OVERWRITE_ALWAYS_REPLACE, existing},
      {0, {OVERWRITE_CANCEL, {}}, OVERWRITE_CANCEL, existing},
      {0, {OVERWRITE_ALWAYS_CANCEL, {}}, OVERWRITE_ALWAYS_CANCEL, existing},
      {7, {OVERWRITE_REPLACE, {}}, OVERWRITE_REPLACE, existing},
      {OVERWRITE_REPLACE, {OVERWRITE_CANCEL, {}}, OVERWRITE_CANCEL, existing},
  };
  for (const Case& c : cases) {
    ScriptedPrompt prompt({c.answer});
    QString path = existing;
    int policy = c.policyIn;
    EXPECT_EQ(ResolveOutputConflict(path, policy, prompt.Function()), 1);
    EXPECT_EQ(policy, c.expectedPolicy) << "answer " << c.answer.action;
    EXPECT_EQ(path, c.expectedPath) << "answer " << c.answer.action;
    ASSERT_EQ(prompt.Questions().size(), 1u);
    const FileExistsQuestion& q = prompt.Questions()[0];
    EXPECT_EQ(q.folder, m_dir.path());
    EXPECT_EQ(q.title, QStringLiteral("clip"));
    EXPECT_EQ(q.extension, QStringLiteral(".mp4"));
    // The proposal is already free when it is shown, so accepting it unchanged causes no second
    // conflict.
    EXPECT_EQ(q.proposedTitle, QStringLiteral("clip (1)"));
    EXPECT_EQ(q.ExistingPath(), existing);
  }
}

// The first four answers are refused in turn and each leads to another question; the fifth is free
// and ends the loop. That makes five questions in total, and the policy comes from the accepted
// answer only.
TEST_F(OutputConflict, PromptIsAskedAgainUntilTheAnswerHolds)
{
  const QString existing = Touch(QStringLiteral("clip.mp4"));
  Touch(QStringLiteral("taken.mp4"));
  ScriptedPrompt prompt({
      {OVERWRITE_NEW_NAME, QStringLiteral("taken")},  // exists too
      {42, {}},                                       // not an answer
      {OVERWRITE_NEW_NAME, QStringLiteral("  ")},     // blank title
      {OVERWRITE_NEW_NAME, QStringLiteral("../up")},  // leaves the folder
      {OVERWRITE_ALWAYS_NEW_NAME, QStringLiteral("fresh")},
  });
  QString path = existing;
  int policy = OVERWRITE_PROMPT;
  EXPECT_EQ(ResolveOutputConflict(path, policy, prompt.Function()), 1);
  EXPECT_EQ(path, PathOf(QStringLiteral("fresh.mp4")));
  EXPECT_EQ(policy, OVERWRITE_ALWAYS_NEW_NAME);
  ASSERT_EQ(prompt.Questions().size(), 5u);
  for (const FileExistsQuestion& q : prompt.Questions())
    EXPECT_EQ(q.ExistingPath(), existing) << "the prompt always shows the file that existed first";
}

// The refused name must not linger: a replace that follows it applies to clip.mp4, the file the
// question showed, and not to taken.mp4.
TEST_F(OutputConflict, OverwriteAfterATakenNameReplacesTheFileShown)
{
  const QString existing = Touch(QStringLiteral("clip.mp4"));
  Touch(QStringLiteral("taken.mp4"));
  ScriptedPrompt prompt({{OVERWRITE_NEW_NAME, QStringLiteral("taken")}, {OVERWRITE_REPLACE, {}}});
  QString path = existing;
  int policy = OVERWRITE_PROMPT;
  EXPECT_EQ(ResolveOutputConflict(path, policy, prompt.Function()), 1);
  EXPECT_EQ(policy, OVERWRITE_REPLACE);
  EXPECT_EQ(path, existing);
}

TEST_F(OutputConflict, WithoutPromptFunctionTheProposedNameIsTaken)
{
  const QString existing = Touch(QStringLiteral("clip.mp4"));
  QString path = existing;
  int policy = OVERWRITE_PROMPT;
  // An empty function means nobody can be asked. The result is the one-time new name, not its
  // "always" form, so the fallback does not look like a lasting choice.
  EXPECT_EQ(ResolveOutputConflict(path, policy, PromptFileExists()), 1);
  EXPECT_EQ(path, PathOf(QStringLiteral("clip (1).mp4")));
  EXPECT_EQ(policy, OVERWRITE_NEW_NAME);
}

// Resolves the same path three times against one store. The script holds two answers, so a prompt
// in the third round would fail the test.
TEST_F(OutputConflict, StoreRemembersOnlyAlwaysAnswers)
{
  tessaly::test::FakeOverwriteStore store;
  const QString existing = Touch(QStringLiteral("a.mp4"));
  Touch(QStringLiteral("a (1).mp4"));
  ScriptedPrompt prompt({
      {OVERWRITE_REPLACE, {}},
      {OVERWRITE_ALWAYS_NEW_NAME, QStringLiteral("typed")},
  });
  int decision = -1;

  // "Overwrite" once: only this file; the store still prompts.
  QString path = existing;
  EXPECT_EQ(ResolveOutputConflictWithStore(path, store, prompt.Function(), decision), 1);
  EXPECT_EQ(decision, OVERWRITE_REPLACE);
  EXPECT_EQ(store.Overwrite(), OVERWRITE_PROMPT);

  // A new name with "Always use this action": this file gets the typed name ...
  path = existing;
  EXPECT_EQ(ResolveOutputConflictWithStore(path, store, prompt.Function(), decision), 1);
  EXPECT_EQ(path, PathOf(QStringLiteral("typed.mp4")));
  EXPECT_EQ(store.Overwrite(), OVERWRITE_ALWAYS_NEW_NAME);

  // ... and every later conflict a numbered name without a prompt.
  path = existing;
  EXPECT_EQ(ResolveOutputConflictWithStore(path, store, prompt.Function(), decision), 1);
  // "a (1).mp4" was touched at the start, so numbering goes on to 2. The title typed earlier
  // applied to that one file and is not used again.
  EXPECT_EQ(path, PathOf(QStringLiteral("a (2).mp4")));
  EXPECT_EQ(decision, OVERWRITE_ALWAYS_NEW_NAME);
  EXPECT_EQ(prompt.Questions().size(), 2u);

  path = PathOf(QStringLiteral("none.mp4"));
  // Without a conflict the stored policy does not come into play, and the call reports 0.
  EXPECT_EQ(ResolveOutputConflictWithStore(path, store, prompt.Function(), decision), 0);
}

TEST_F(OutputConflict, UniqueNames)
{
  const QString folder = m_dir.path();
  // The title comes back without folder or extension, and unchanged when it is free.
  EXPECT_EQ(MakeUniqueTitle(folder, QStringLiteral("clip"), QStringLiteral(".mp4")), QStringLiteral("clip"));
  Touch(QStringLiteral("clip.mp4"));
  EXPECT_EQ(MakeUniqueTitle(folder, QStringLiteral("clip"), QStringLiteral(".mp4")), QStringLiteral("clip (1)"));
  Touch(QStringLiteral("clip (1).mp4"));
  EXPECT_EQ(MakeUniquePath(folder, QStringLiteral("clip"), QStringLiteral(".mp4")),
            PathOf(QStringLiteral("clip (2).mp4")));
  // The first free number, not one past the highest.
  Touch(QStringLiteral("clip (3).mp4"));
  EXPECT_EQ(MakeUniquePath(folder, QStringLiteral("clip"), QStringLiteral(".mp4")),
            PathOf(QStringLiteral("clip (2).mp4")));
  // Another extension is another name; a name without extension gets the number at the end.
  EXPECT_EQ(MakeUniqueTitle(folder, QStringLiteral("clip"), QStringLiteral(".mkv")), QStringLiteral("clip"));
  Touch(QStringLiteral("README"));
  EXPECT_EQ(MakeUniquePath(folder, QStringLiteral("README"), QString()), PathOf(QStringLiteral("README (1)")));
  // A folder of that name is taken as well.
  ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("out.ts")));
  EXPECT_EQ(MakeUniqueTitle(folder, QStringLiteral("out"), QStringLiteral(".ts")), QStringLiteral("out (1)"));
}

// Only the last path component may be searched for an extension. The dot in the folder "v1.2" must
// not count, or "notes" would be split inside the folder's name. With several dots in a file name,
// the number goes before the last one.
TEST_F(OutputConflict, PathIsSplitAtTheLastComponent)
{
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("v1.2")));
  Touch(QStringLiteral("v1.2/notes"));
  Touch(QStringLiteral("v1.2/show.part.ts"));
  QString path = PathOf(QStringLiteral("v1.2/notes"));
  int policy = OVERWRITE_ALWAYS_NEW_NAME;
  // The prompt can be empty because a stored policy never asks, and the policy comes back
  // unchanged, so the second call can use it again.
  ResolveOutputConflict(path, policy, {});
  EXPECT_EQ(path, PathOf(QStringLiteral("v1.2/notes (1)")));
  path = PathOf(QStringLiteral("v1.2/show.part.ts"));
  ResolveOutputConflict(path, policy, {});
  EXPECT_EQ(path, PathOf(QStringLiteral("v1.2/show.part (1).ts")));
}

// The result is 0 when folders were created, 1 when the folder was already there and -1 when it
// cannot exist, such as below a plain file or for an empty path. A trailing slash makes no
// difference.
TEST_F(OutputConflict, CreateFolderTree)
{
  const QString deep = PathOf(QStringLiteral("one/two/three/four"));
  EXPECT_EQ(CreateFolderTree(deep), 0);
  EXPECT_TRUE(QFileInfo(deep).isDir());
  EXPECT_EQ(CreateFolderTree(deep), 1);
  EXPECT_EQ(CreateFolderTree(deep + QLatin1Char('/')), 1);
  EXPECT_EQ(CreateFolderTree(QDir::rootPath()), 1);

  const QString file = Touch(QStringLiteral("plain.txt"));
  EXPECT_EQ(CreateFolderTree(file + QStringLiteral("/sub/dir")), -1);
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("/sub")));
  EXPECT_EQ(CreateFolderTree(file), -1) << "a file is no folder to write into";
  EXPECT_EQ(CreateFolderTree(QString()), -1);
}
