# Renders one manual page as plain text with CR LF line ends, for the Windows package, whose
# users have no man(1) and may read it in an editor that knows no other line end:
#   cmake -DGROFF=... -DPAGE=docs/man/NAME.1 -DOUTPUT=NAME.txt -P cmake/render_manual.cmake
execute_process(COMMAND ${GROFF} -mandoc -Tascii -P-cbou ${PAGE}
                OUTPUT_VARIABLE text
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
