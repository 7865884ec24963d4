#pragma once

#include "engine/output/OverwritePolicy.h"

#include <atomic>

namespace tessaly::test {

// The overwrite policy as a run keeps it between conflicts, without the
// settings store; like the store, it keeps only the values that may be stored.
class FakeOverwriteStore final : public IOverwriteStore {
 public:
  int Overwrite() const override { return m_policy.load(); }
  void SetOverwrite(int policy) override { m_policy.store(StoredOverwritePolicy(policy)); }

 private:
  std::atomic<int> m_policy{OVERWRITE_PROMPT};
};

}  // namespace tessaly::test
