// FFmpeg's own diagnostics (per-packet warnings on damaged input and the like) are silenced by
// the video layer so that a failure reads as the one line of its VideoError. A host may turn
// them back on to investigate a file. Process-wide; safe from any thread.
#pragma once

void setVideoLibraryLogging(bool verbose);
