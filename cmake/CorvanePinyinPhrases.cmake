# Phrase readings for pinyin order, taken when building from the installed
# Rime dictionary (Debian rime-data-pinyin-simp): only the phrases that hold a
# character of several readings, compiled into `target` as ":/pinyin/phrases.tsv"
# for the code that runs Q_INIT_RESOURCE(corvane_pinyin_phrases) first.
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
  # A plain source of `target`, not an object library of its own: the table
  # then comes only with the code that reads it (which initialises it), so a
  # program that never sorts by pinyin neither carries nor registers it.
  # Left uncompressed, so it is searched where it lies in the program.
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/pinyin/corvane_pinyin_phrases.qrc")
  # Written only when its text changes: a rewrite on every configure would
  # regenerate the resource and relink everything that carries it.
  file(CONFIGURE OUTPUT "${qrc}" @ONLY
    CONTENT "<RCC><qresource prefix=\"/pinyin\"><file alias=\"phrases.tsv\" compression-algorithm=\"none\">${phrases}</file></qresource></RCC>\n")
  qt_add_resources(phrase_sources "${qrc}")
  target_sources(${target} PRIVATE ${phrase_sources})
endfunction()
