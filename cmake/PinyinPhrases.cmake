# cmake -P: writes the phrases of a Rime pinyin dictionary (word, tab, reading
# with its syllables separated by spaces, tab, weight) that hold a character
# with more than one reading in that dictionary, in the dictionary's format.
# Only those phrases read differently from character-by-character pinyin, and
# the whole dictionary is ten times the size.
#   cmake -DDICTIONARY=<*.dict.yaml> -DOUTPUT=<file> -P PinyinPhrases.cmake
if(NOT EXISTS "${DICTIONARY}")
  message(FATAL_ERROR "Pinyin dictionary not found: ${DICTIONARY} (Debian package rime-data-pinyin-simp)")
endif()
# Characters of three UTF-8 bytes (the basic plane, where business text lives).
file(STRINGS "${DICTIONARY}" singles ENCODING UTF-8 REGEX "^[^\t#][^\t][^\t]\t[a-z]+")
list(SORT singles)
set(previous_char "")
set(previous_reading "")
set(polyphonic "")
foreach(line IN LISTS singles)
  string(FIND "${line}" "\t" tab)
  string(SUBSTRING "${line}" 0 ${tab} char)
  string(REGEX MATCH "\t[a-z]+" reading "${line}")
  if(char STREQUAL previous_char AND NOT reading STREQUAL previous_reading)
    list(APPEND polyphonic "${char}")
  endif()
  set(previous_char "${char}")
  set(previous_reading "${reading}")
endforeach()
list(REMOVE_DUPLICATES polyphonic)
list(LENGTH polyphonic count)
if(count EQUAL 0)
  message(FATAL_ERROR "No polyphonic characters in ${DICTIONARY}: not a Rime pinyin dictionary")
endif()
string(JOIN "|" alternatives ${polyphonic})
# Two characters or more before the tab, one of them polyphonic.
file(STRINGS "${DICTIONARY}" phrases ENCODING UTF-8 REGEX "^[^\t#]*(${alternatives})[^\t]*\t[a-z]+( [a-z]+)+(\t[0-9]+)?$")
string(JOIN "\n" text ${phrases})
file(WRITE "${OUTPUT}.tmp" "${text}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
