// A program's main() ends the page's program with its code when it returns,
// as a process ends. When main has waited for the browser on the way, its
// return arrives in a later browser callback, after the page ran it, and
// nothing would end the program: wait for that return, then exit from a task
// of its own, where the ExitStatus that exit() throws (the normal end of the
// program) is caught.
addOnPostRun(() => {
  if (!Asyncify.currData) return;  // main has already returned, and the program ended
  Asyncify.whenDone().then(code => setTimeout(() => {
    try {
      exit(code);
    } catch (thrown) {
      if (!(thrown instanceof ExitStatus)) throw thrown;
    }
  }, 0));
});
