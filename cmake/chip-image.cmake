# zm740_image_files(TARGET): beside TARGET's ELF in bin/, the .hex (Intel HEX,
# CR LF) and .bin (flat from its first address) a programmer or imgmerge takes.
# Post-build steps run in the order added: add this after any that change the ELF.
function(zm740_image_files target)
  set(image ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O ihex $<TARGET_FILE:${target}> ${image}.hex
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${image}.bin
    COMMENT "${target}: .hex and .bin")
endfunction()
