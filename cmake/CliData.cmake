# What a system install adds for tessaly-cli: its manual page and its bash
# completion.
include(${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake)
tessaly_man_page(tessaly-cli)

# Where bash-completion looks under the prefix (its pkg-config completionsdir
# for a /usr install); loaded on demand when "tessaly-cli" is completed.
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/tessaly-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tessaly-cli)
