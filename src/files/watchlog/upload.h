// Sends the watch log's files to the gateway in compressed batches. Runs in the WLOG task.

#pragma once

namespace yrn {

// True when there was something to send and the gateway took all of it. A batch that it took is
// deleted. One that it did not take is kept as a single file and ends this upload.
bool WatchLog_Upload();

}  // namespace yrn
