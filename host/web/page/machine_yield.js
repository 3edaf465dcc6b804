// The machine's yield to the browser: the WebAssembly call stack is saved (Asyncify) and the
// page's event loop runs; Module.onMachineYield receives the function that resumes it.
mergeInto(LibraryManager.library, {
  veldrin_yield: function () {
    return Asyncify.handleSleep(function (resume) {
      Module.onMachineYield(resume);
    });
  },
});
