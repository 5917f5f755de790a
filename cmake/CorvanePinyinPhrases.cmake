# Phrase readings for pinyin order, taken when building from the installed
# Rime dictionary (Debian rime-data-pinyin-simp): only the phrases that hold a
# character of several readings, compiled into `target` as ":/pinyin/phrases.tsv".
# The Linux build and the Windows build made here read the same file.
set(CORVANE_PINYIN_DICTIONARY "/usr/share/rime-data/pinyin_simp.dict.yaml" CACHE FILEPATH
  "Rime pinyin dictionary of simplified Chinese")
set(corvane_pinyin_script "${CMAKE_CURRENT_LIST_DIR}/PinyinPhrases.cmake")

function(corvane_add_pinyin_phrases target)
  set(phrases "${CMAKE_CURRENT_BINARY_DIR}/pinyin/phrases.tsv")
  add_custom_command(OUTPUT "${phrases}"
    COMMAND "${CMAKE_COMMAND}" "-DDICTIONARY=${CORVANE_PINYIN_DICTIONARY}" "-DOUTPUT=${phrases}"
            -P "${corvane_pinyin_script}"
    DEPENDS "${CORVANE_PINYIN_DICTIONARY}" "${corvane_pinyin_script}"
    COMMENT "Taking the pinyin phrase readings from ${CORVANE_PINYIN_DICTIONARY}")
  set_source_files_properties("${phrases}" PROPERTIES QT_RESOURCE_ALIAS "phrases.tsv")
  qt_add_resources(${target} "corvane_pinyin_phrases" PREFIX "/pinyin" FILES "${phrases}")
endfunction()
