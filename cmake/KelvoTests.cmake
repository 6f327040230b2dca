# Every test carries the label of its tier, so one tier runs alone: `ctest -L unit` (pure logic,
# no machine), `-L component` (the tool's subsystems on a machine in the test's process),
# `-L integration` (the platform and kelvo-sim), `-L e2e` (the real programs started on fresh
# machines), `-L qt` (the Qt front-end), `-L install`, `-L boundaries` (what the build lets each
# target see and export) and `-L fuzz` (the fuzz targets on their seeds, in the fuzz build).
include(GoogleTest)

# The tests of the GoogleTest program `target`, listed when it is built, under the label `tier`;
# PROPERTIES are further properties of each.
function(kelvo_discover_tests target tier)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${tier} ${arg_PROPERTIES})
endfunction()

# Tests added one by one (add_test) under the label `tier`.
function(kelvo_label_tests tier)
  set_tests_properties(${ARGN} PROPERTIES LABELS ${tier})
endfunction()
