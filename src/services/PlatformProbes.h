#pragma once

// Probes of platform features that only some Windows versions have. Off
// Windows each gives the answer for a missing function, so callers take
// their portable path.

bool Is64BitWindows();
bool IsVistaOrLater();
// Whether the native theme engine draws controls; the kit draws through QStyle instead.
bool AreThemesActive();
// 1 when there is no message filter to open (nothing changed), 0 when opened, -1 on failure.
int AllowDropFromLowerIntegrity();
