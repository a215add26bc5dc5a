# Coverage and sanitizers for every library a harness links; the harnesses add
# libFuzzer's own main (vx_add_fuzzer). A sanitizer report must end the run, so
# nothing recovers.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
