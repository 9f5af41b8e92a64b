# zm740_image_files(TARGET): beside TARGET's ELF in bin/, the .hex (Intel HEX,
# CR LF) and .bin (flat from its first address) a programmer or imgmerge takes,
# once the ELF holds no instruction the chip's ARMv5TE core lacks (the link
# fails otherwise). Post-build steps run in the order added: add this after
# any that change the ELF.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(zm740_image_files target)
  set(image ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/firmware/chip/check_v5te.py ${CMAKE_OBJDUMP}
            $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} -O ihex $<TARGET_FILE:${target}> ${image}.hex
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${image}.bin
    COMMENT "${target}: ARMv5TE only; .hex and .bin")
endfunction()
