# Read by CTest after the discovered test lists (see tests/CMakeLists.txt): tests whose
# outcome depends on wall-clock time or on a steady machine get the label "timing" and
# run on their own, never beside the rest of a parallel run.
set(sonelle_timing_patterns
    "^core\\.WaitPumping\\."
    "^ui\\.Timer\\."
    "^ui\\.WorkerThread\\."
    "^audio\\.(NetworkStream|Icecast)Test\\."
    "^audio\\.LibraryTest\\.NullSinkPlaysInRealTime$"
    "^audio\\.OutputTest\\."
    "^audio\\.[A-Za-z]*/UnderrunTest\\."
    "^audio\\.[A-Za-z]*/(LiveChange|StageChange)Test\\."
    "^audio\\.StreamRequests\\.SeekIntoAnHourOfAac"
    "^engine\\.PlayerTest\\.(ALostSoundDevice|AStationThatNeverAnswers|ANewerOpenCancels|DraggingTheVolume)"
    "^app\\.PlayerProcess\\."
    "^hotkeys\\.HotKeyX11\\."
    "^ui\\.OptionsWindowTest\\.SavedAndRestoredHotkeysUnderX$"
    "^ui\\.LazyTagsFixture\\.TheRowsNotDrawnAreReadInTheBackground"
    "^tags\\.TagsTool\\.SavesKilledAtRandomMoments"
    "^playlist\\.PlaylistSaver\\.(AChangeIsWrittenAfterTheDelay|KeepsWritingWhileChangesGoOn)")
foreach(part core ui audio engine app tags hotkeys playlist)
    foreach(test IN LISTS test_${part}_TESTS)
        foreach(pattern IN LISTS sonelle_timing_patterns)
            if(test MATCHES "${pattern}")
                set_tests_properties("${test}" PROPERTIES LABELS "${part};timing" RUN_SERIAL ON)
                break()
            endif()
        endforeach()
    endforeach()
endforeach()
