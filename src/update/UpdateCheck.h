#pragma once

#include <QString>

#include <atomic>

// One update check: what to fetch and compare, and what came of it.
struct CUpdateInfo {
  enum Result { kNone = 0, kServerOlder = 1, kSameVersion = 2, kNewerVersion = 3 };

  QString url;
  QString elementName = QStringLiteral("Application");
  QString currentVersion;
  QString latestVersion;
  // Kept from the document; never opened (the download page is fixed).
  QString downloadUrl;
  QString description;
  int level = 0;
  bool autoCheck = true;
  bool automaticMode = false;
  int result = kNone;
  int error = 0;  // -1 when fetching or reading the document failed
  // With error -1: the site's certificate was not trusted.
  bool untrustedCertificate = false;
};

struct VersionParts {
  int major = 0;
  int minor = 0;
  int patch = 0;
  friend bool operator==(const VersionParts&, const VersionParts&) = default;
};

// Whether an automatic check is due at now, the last one having been at last
// (both seconds since 1970). days 0: always; 1: when the local calendar day
// differs; 2 and more: when that many whole days have passed (a clock set
// back never is); negative: never.
bool IsUpdateCheckDue(qint64 now, qint64 last, int days);

// "7.1.0" → 7, 1, 0. Blanks anywhere are ignored, a missing part is 0, a
// part "x" is -1, any other part its leading digits (0 when none).
VersionParts ParseVersion(const QString& text);
// 1 when a is newer than b, -1 when older, 0 when the same.
int CompareVersions(const VersionParts& a, const VersionParts& b);

// Reads the update document into info (latest version, download URL,
// description with "\n" turned into line breaks, level). 0, or -1 when it is
// not XML or lacks Updates, the element, a non-empty Version, or both
// DownloadURL and URL.
int ReadUpdateDocument(const QString& text, CUpdateInfo& info);

// The check proper, blocking: fetches info.url (reload, no cache), reads the
// document and compares the versions into info.result; info.error -1 on any
// failure, cancellation included. cancel may be null.
void RunUpdateCheck(CUpdateInfo& info, const std::atomic<int>* cancel);
