# The recorded speech that the demo codes, qdtrain trains the codec's tables on and the benchmarks
# measure: the 8 kHz prompts of asterisk-core-sounds-en-wav, asterisk-core-sounds-es-wav and
# asterisk-prompt-it-menardi-wav (scripts/packages.txt), in the directories those packages install,
# one directory per language. The en and es prompts are one speaker's, the it prompts another's: the
# measures are given per speaker. QD_SPEECH_DIR in the environment moves the root when a program or
# script runs.
#
# C++ readers include SpeechDirectories.h (target qd_speech); scripts source <build>/speech.sh.
set(QD_SPEECH_ROOT /usr/share/asterisk/sounds)
set(QD_SPEECH_LANGUAGES en es it)
set(QD_SPEECH_DIRECTORY_en en_US_f_Allison)
set(QD_SPEECH_DIRECTORY_es es_MX_f_Allison)
set(QD_SPEECH_DIRECTORY_it it_IT_f_Menardi)
set(QD_SPEECH_SPEAKER_en Allison)
set(QD_SPEECH_SPEAKER_es Allison)
set(QD_SPEECH_SPEAKER_it Menardi)

set(QD_SPEECH_CXX_ENTRIES "")
set(QD_SPEECH_SHELL_VARIABLES "")
foreach(language ${QD_SPEECH_LANGUAGES})
  set(directory ${QD_SPEECH_DIRECTORY_${language}})
  set(speaker ${QD_SPEECH_SPEAKER_${language}})
  string(APPEND QD_SPEECH_CXX_ENTRIES "    {\"${language}\", \"${directory}\", \"${speaker}\"},\n")
  string(APPEND QD_SPEECH_SHELL_VARIABLES "speech_${language}=$speech_root/${directory}\n")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/SpeechDirectories.h.in ${CMAKE_BINARY_DIR}/generated/SpeechDirectories.h
  @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/speech.sh.in ${CMAKE_BINARY_DIR}/speech.sh @ONLY)

add_library(qd_speech INTERFACE)
target_include_directories(qd_speech INTERFACE ${CMAKE_BINARY_DIR}/generated)
