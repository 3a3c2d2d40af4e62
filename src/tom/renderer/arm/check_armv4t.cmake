# Fails when the second core's program holds an instruction the ARM940T
# (ARMv4T, ARM state) lacks. Inputs: OBJDUMP, ELF.

execute_process(COMMAND ${OBJDUMP} -d ${ELF} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} failed on ${ELF}")
endif()

# ARMv5 and later mnemonics (a condition suffix may follow).
set(later "blx|clz|ldrd|strd|pld|pli|bkpt|qd?add|qd?sub|smla[btwd]|smlal[btd]|smlsl?d|smul[btw]|smuad|smusd|smml|smmul|sdiv|udiv")
string(APPEND later "|mcrr|mrrc|ldc2|stc2|mcr2|mrc2|cdp2|ldrex|strex|clrex|rev|rbit|sxt|uxt|sel|ssat|usat|cps|srs|rfe|setend")
string(APPEND later "|pkh|umaal|movw|movt|bfi|bfc|ubfx|sbfx|mls|dmb|dsb|isb|wfi|wfe|sev|yield|[su]h?add|[su]h?sub|[su]q|[su]sa|usad|ldr[sh]+t|strht")

string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(bad "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *[0-9a-f]+:\t([0-9a-f ]+)\t([^\t]*)")
    continue()
  endif()
  set(encoding "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" mnemonic)
  math(EXPR count "${count} + 1")
  if(mnemonic MATCHES "^\\.")  # data in the code: literal pools
    continue()
  endif()
  string(STRIP "${encoding}" encoding)
  if(NOT encoding MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    string(APPEND bad "  not ARM state: ${line}\n")
  elseif(mnemonic MATCHES "^(${later})" OR line MATCHES "UNDEFINED|UNPREDICTABLE")
    string(APPEND bad "  ${line}\n")
  endif()
endforeach()

if(count LESS 100)
  message(FATAL_ERROR "Only ${count} instructions found in ${ELF}")
endif()
if(bad)
  message(FATAL_ERROR "Instructions beyond ARMv4T in ${ELF}:\n${bad}")
endif()
message(STATUS "${count} instructions, all ARMv4T")
