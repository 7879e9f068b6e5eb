# Renders one manual page as plain text, for a package whose users have no man(1):
#   cmake -DGROFF=... -DPAGE=docs/man/NAME.1 -DOUTPUT=NAME.txt -P cmake/render_manual.cmake
execute_process(COMMAND ${GROFF} -mandoc -Tascii -P-cbou ${PAGE}
                OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
