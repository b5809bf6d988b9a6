// Runs inside the game's module before the program starts: mounts the user folder from IndexedDB and
// stores it back after each change the program makes (Module.zelvaneSync, which the web backend waits
// for before the change counts as done).
// The user folder reaches the preloaded data through links; IndexedDB keeps the user's own files
// only, so its walk of the folder skips links instead of following them into the data.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var user = '/home/web_user/zelvane';
  IDBFS.getLocalSet = function (mount, callback) {
    var entries = {};
    var check = FS.readdir(mount.mountpoint).filter(function (p) { return p !== '.' && p !== '..'; })
      .map(function (p) { return PATH.join2(mount.mountpoint, p); });
    while (check.length) {
      var path = check.pop();
      var stat;
      try {
        stat = FS.lstat(path);
      } catch (e) {
        return callback(e);
      }
      if (FS.isLink(stat.mode)) continue;
      if (FS.isDir(stat.mode)) {
        check.push.apply(check, FS.readdir(path).filter(function (p) { return p !== '.' && p !== '..'; })
          .map(function (p) { return PATH.join2(path, p); }));
      }
      entries[path] = { timestamp: stat.mtime };
    }
    callback(null, { type: 'local', entries: entries });
  };
  FS.mkdirTree(user);
  FS.mount(IDBFS, {}, user);
  addRunDependency('zelvane-user-folder');
  FS.syncfs(true, function (err) {
    if (err) console.error('zelvane: the saved files could not be read from IndexedDB: ' + err);
    removeRunDependency('zelvane-user-folder');
  });

  // One store at a time. A change made while one runs is covered by the next, which starts when it
  // ends (a store reads the folder as it begins); each caller's done(stored) is answered by the first
  // store that began after its change. The program waits for that answer (the web backend), the page's
  // own changes (a loaded replay) do not.
  var storing = false;
  var pending = null;
  function store(callers, tries) {
    storing = true;
    FS.syncfs(false, function (err) {
      // A file that went away while the store read it fails the store: once more, with any change
      // that came meanwhile.
      if (err && tries < 3) {
        var again = callers.concat(pending || []);
        pending = null;
        return store(again, tries + 1);
      }
      if (err) console.error('zelvane: saving to IndexedDB failed: ' + err);
      var next = pending;
      pending = null;
      if (next) store(next, 1);
      else storing = false;
      if (!next && Module.onSaved) Module.onSaved();
      // Last, since the program goes on from here and may ask for the next store at once.
      callers.forEach(function (done) { done(!err); });
    });
  }
  Module.zelvaneSync = function (done) {
    var callers = done ? [done] : [];
    if (storing) pending = (pending || []).concat(callers);
    else store(callers, 1);
  };
  Module.zelvaneSaving = function () { return storing; };
});
