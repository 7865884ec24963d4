# Settings shared by every target: language level, warnings, sanitizers, Qt defines.
add_library(tessaly_common INTERFACE)
target_compile_features(tessaly_common INTERFACE cxx_std_20)
target_compile_options(tessaly_common INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(TESSALY_WERROR)
  target_compile_options(tessaly_common INTERFACE -Werror)
endif()
target_compile_definitions(tessaly_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH
  TESSALY_VERSION="${PROJECT_VERSION}"
  TESSALY_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  TESSALY_MAKER_SITE="${TESSALY_MAKER_SITE}"
  TESSALY_SUPPORT_MAIL="${TESSALY_SUPPORT_MAIL}")
if(TESSALY_SANITIZE)
  target_compile_options(tessaly_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tessaly_common INTERFACE -fsanitize=address,undefined)
endif()
if(TESSALY_TSAN)
  target_compile_options(tessaly_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tessaly_common INTERFACE -fsanitize=thread)
endif()
if(TESSALY_FUZZ)
  # Coverage for every library the targets reach, not only their own files.
  target_compile_options(tessaly_common INTERFACE -fsanitize=fuzzer-no-link)
endif()
