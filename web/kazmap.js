// The page's side of the web front end (joined to the start of the
// emscripten output, so it shares its scope: HEAP32, HEAPU8, ccall). It
// gathers the page's mouse and keyboard events for the program's steps
// (web/web_main.cpp), wakes a step that waits for input, draws the frames
// the steps hand over, keeps the list of drive A's files (and a copy of
// them in the browser's storage for the next visit), and offers
// window.kazmap (described in the README):
//   start(name)                a new run with the name's words as its
//                              command line; a promise of the state once
//                              the run has ended
//   continueFile(name, bytes)  the same, going on with NAME.KAZ: the kept
//                              one, or `bytes` (a Uint8Array) put on drive
//                              A as NAME.KAZ first
//   savedFiles()               a promise of { file name: Uint8Array } for
//                              the files kept on drive A
//   deleteFile(name)           removes a kept file
//   state()                    a promise of "ready", "running", "normal",
//                              "break", "error N", "refused" or "stopped"
//   message()                  a promise of why the last run was refused
//                              or stopped, or of the line the terminal
//                              gets after an error or a break ("" after a
//                              normal end)
//   console()                  a promise of the bytes the last run wrote to
//                              the console (Shift-JIS, as console.bin)
//   timing()                   a promise of { ready, started, firstFrame }:
//                              when the WebAssembly was ready, the last run
//                              started and drew its first frame, in ms
//                              since the page's navigation began (0: not
//                              yet)
(function () {
  'use strict';

  const kPlaneWidth = 640;
  const kPlaneHeight = 400;
  const kMaxScale = 8;
  // kazmap_run's modes and its answers besides the program's endings.
  const kNew = 0;
  const kContinueKept = 1;
  const kContinueUpload = 2;
  const kBreak = -1;
  const kRefused = -2;
  const kStopped = -3;

  const events = [];
  let wake = null;
  let wakeTimer = null;
  let runState = 'ready';
  let lastMessage = '';
  let lastConsole = new Uint8Array(0);
  let kept = {};
  let listing = null;
  let started = 0;
  let firstFrame = 0;
  let buttonsDown = 0;
  let context = null;
  const links = [];
  const statusLinks = [];

  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  let readyAt = 0;
  Module.onRuntimeInitialized = () => {
    readyAt = performance.now();
    restoreDrive();
    resolveReady();
  };

  // A macrotask that lets the browser draw and deliver events between the
  // steps of a busy program, without the delay that nested timers get.
  const channel = new MessageChannel();
  let resumeAfterYield = null;
  channel.port1.onmessage = () => {
    const resume = resumeAfterYield;
    resumeAfterYield = null;
    if (resume) resume();
  };

  function wakeUp() {
    if (wakeTimer !== null) clearTimeout(wakeTimer);
    wakeTimer = null;
    const w = wake;
    wake = null;
    if (w) w();
  }

  function push(event) {
    events.push(event);
    wakeUp();
  }

  function mods(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
  }

  // The window's mouse buttons: left 0, right 1, middle 2.
  function button(e) {
    return e.button === 0 ? 0 : e.button === 2 ? 1 : e.button === 1 ? 2 : -1;
  }

  function canvas() { return document.getElementById('screen'); }

  Module.kazmapPage = {
    takeEvent(ints, keyPtr, codePtr, room) {
      const e = events.shift();
      if (!e) return 0;
      HEAP32.set([e.kind, e.x | 0, e.y | 0, e.button | 0, e.mods | 0,
                  e.repeat ? 1 : 0, e.width | 0, e.height | 0,
                  e.screenX | 0, e.screenY | 0], ints >> 2);
      stringToUTF8(e.key || '', keyPtr, room);
      stringToUTF8(e.code || '', codePtr, room);
      return 1;
    },
    waitForInput(timeoutMs) {
      if (events.length > 0) return Promise.resolve();
      return new Promise((resolve) => {
        wake = resolve;
        if (timeoutMs >= 0) wakeTimer = setTimeout(wakeUp, timeoutMs);
      });
    },
    yieldToPage() {
      return new Promise((resolve) => {
        resumeAfterYield = resolve;
        channel.port2.postMessage(0);
      });
    },
    hasCanvas() {
      if (!context) context = canvas().getContext('2d');
      return context ? 1 : 0;
    },
    // Draws part x, y, w, h of the frame at ptr (RGBA, width x height).
    present(ptr, width, height, x, y, w, h) {
      const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr,
                                           width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y,
                           w, h);
      if (firstFrame === 0) firstFrame = performance.now();
    },
    file(name, ptr, size) {
      listing[UTF8ToString(name)] = HEAPU8.slice(ptr, ptr + size);
    },
    console(ptr, size) { lastConsole = HEAPU8.slice(ptr, ptr + size); },
    message(line) { lastMessage = UTF8ToString(line); },
  };

  // ---- drive A

  function listDrive() {
    listing = {};
    ccall('kazmap_list_files', null, [], []);
    kept = listing;
    listing = null;
  }

  // After a run or a delete: the list shown, and kept in the browser's
  // storage for the next time the page is opened.
  function readDrive() {
    listDrive();
    storeDrive();
    showFiles();
  }

  // The browser's copy of drive A: one item, an object of each file's path
  // beneath the drive and its bytes in base64.
  const kStorageKey = 'kazmap.driveA';
  let storageTrouble = '';

  function storeDrive() {
    const copy = {};
    for (const name of Object.keys(kept)) {
      let text = '';
      for (const b of kept[name]) text += String.fromCharCode(b);
      copy[name] = btoa(text);
    }
    try {
      window.localStorage.setItem(kStorageKey, JSON.stringify(copy));
      storageTrouble = '';
    } catch (e) {
      storageTrouble = 'The browser did not keep drive A\'s files for ' +
                       'the next visit (' + String(e.message || e) + ').';
    }
  }

  // What a stored name may be: no more path parts and characters than any
  // name the program can make on drive A has (a path of 126 bytes beneath
  // the drive), so that no stored item can make the page's work grow.
  const kMaxStoredParts = 64;
  const kMaxStoredName = 256;
  // Where a stored drive that could not be put back whole is kept.
  const kAsideKey = 'kazmap.driveA.aside';

  // A stored name as the page shows it: control characters escaped, and
  // cut after 60 characters.
  function shown(name) {
    let text = name.replace(/[\u0000-\u001f\u007f-\u009f]/g, (c) =>
        '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0'));
    if (text.length > 60) text = text.slice(0, 60) + '...';
    return text;
  }

  // Why a stored name and value cannot be put back, or '' when they can.
  function storedFault(name, value) {
    if (name.length > kMaxStoredName) return 'a name that is too long';
    if (name.indexOf('\u0000') >= 0) return 'a name with NUL in it';
    // Counted without splitting, so that no part list is built for it.
    let parts = 1;
    for (let i = 0; i < name.length && parts <= kMaxStoredParts; ++i) {
      if (name.charCodeAt(i) === 47) ++parts;
    }
    if (parts > kMaxStoredParts) return 'a name of too many parts';
    if (typeof value !== 'string') return 'a value that is no text';
    return '';
  }

  // Keeps the stored item as it was under kAsideKey (renamed, not deleted),
  // so that the next visit starts from what could be put back.
  function setAside(raw) {
    const storage = window.localStorage;
    try {
      storage.setItem(kAsideKey, raw);
    } catch (e) {
      // No room for a second copy: the first makes way for it.
      storage.removeItem(kStorageKey);
      try {
        storage.setItem(kAsideKey, raw);
      } catch (again) {
        storage.setItem(kStorageKey, raw);
        return false;
      }
    }
    return true;
  }

  // Puts the files of the last visit back on drive A. What cannot be read
  // back is left out and named in one line; the stored item is then set
  // aside as it was, and the drive as put back stored in its place.
  function restoreDrive() {
    let raw = null;
    try {
      raw = window.localStorage.getItem(kStorageKey);
    } catch (e) {
      raw = null;
    }
    let copy = {};
    let unreadable = '';
    if (raw !== null) {
      try {
        copy = JSON.parse(raw);
        if (copy === null || typeof copy !== 'object' || Array.isArray(copy)) {
          unreadable = 'it is no object of files';
        }
      } catch (e) {
        unreadable = String(e.message || e);
      }
    }
    const left = [];
    if (!unreadable) {
      for (const name of Object.keys(copy)) {
        let fault = storedFault(name, copy[name]);
        let bytes;
        if (!fault) {
          try {
            bytes = Uint8Array.from(atob(copy[name]), (c) => c.charCodeAt(0));
          } catch (e) {
            fault = 'bytes that are no base64';
          }
        }
        if (!fault) {
          const at = _malloc(Math.max(1, bytes.length));
          HEAPU8.set(bytes, at);
          const refused = ccall('kazmap_put_file', 'number',
                                ['string', 'number', 'number'],
                                [name, at, bytes.length]);
          _free(at);
          if (refused !== 0) fault = 'a path not plainly beneath drive A';
        }
        if (fault) left.push(shown(name) + ' (' + fault + ')');
      }
    }
    listDrive();
    if (unreadable || left.length > 0) {
      const aside = setAside(raw);
      const where = aside ? ' The stored drive is kept aside as ' +
                                kAsideKey + ' in the browser\'s storage.'
                          : '';
      if (unreadable) {
        storageTrouble = 'The files kept from the last visit could not be ' +
                         'read back (' + shown(unreadable) + ').' + where;
      } else {
        const named = left.slice(0, 5).join(', ') +
                      (left.length > 5 ? ' and ' + (left.length - 5) +
                                             ' more' : '');
        storageTrouble = left.length + ' of the files kept from the last ' +
                         'visit could not be put back on drive A: ' + named +
                         '.' + where;
      }
      if (aside) {
        const trouble = storageTrouble;
        storeDrive();
        storageTrouble = trouble + (storageTrouble ? ' ' + storageTrouble : '');
      }
    }
    if (document.getElementById('files')) showFiles();
  }

  // The kept files, each with a download link and buttons to continue it
  // (a flight-space file) or delete it.
  // The files listed at first: the list is one line, and a line of many
  // thousand entries takes the browser seconds to lay out. Show all lists
  // the rest.
  const kListedAtFirst = 200;
  let listAll = false;

  function showFiles() {
    const list = document.getElementById('files');
    for (const url of links.splice(0)) URL.revokeObjectURL(url);
    list.replaceChildren();
    // (No destructuring: emscripten 3.1.6's JavaScript optimiser does not
    // read it.)
    const names = Object.keys(kept).sort();
    if (names.length === 0) {
      list.textContent = 'Drive A holds no files yet.';
      noteStorageTrouble(list);
      return;
    }
    list.append('Drive A: ');
    const listed = listAll ? names : names.slice(0, kListedAtFirst);
    for (const name of listed) {
      const bytes = kept[name];
      const item = document.createElement('span');
      item.className = 'file';
      item.dataset.name = name;
      item.append(downloadLink(name, bytes));
      const base = /^([^/]+)\.KAZ$/i.exec(name);
      if (base) {
        item.append(control('Continue', 'continue',
                            () => window.kazmap.continueFile(base[1])));
      }
      item.append(control('Delete', 'delete',
                          () => window.kazmap.deleteFile(name)));
      list.append(item);
    }
    if (listed.length < names.length) {
      const more = document.createElement('span');
      more.className = 'more';
      more.append('and ' + (names.length - listed.length) + ' more files ');
      more.append(control('Show all', 'all', async () => {
        listAll = true;
        showFiles();
      }));
      list.append(more);
    }
    noteStorageTrouble(list);
    setControls(runState === 'running');
  }

  // A kept file's download link. Its address is made when the pointer
  // comes over it, it takes the focus or it is clicked, not for every
  // file at once (each address costs the browser a moment).
  function downloadLink(name, bytes) {
    const a = document.createElement('a');
    a.href = '#';
    a.download = name.replace(/.*\//, '');
    a.textContent = name + ' (' + bytes.length + ' bytes)';
    a.title = 'Download ' + name;
    let made = false;
    const make = () => {
      if (made) return;
      made = true;
      const url = URL.createObjectURL(new Blob([bytes]));
      links.push(url);
      a.href = url;
    };
    for (const kind of ['mouseenter', 'focus', 'click']) {
      a.addEventListener(kind, make);
    }
    return a;
  }

  function noteStorageTrouble(list) {
    if (!storageTrouble) return;
    const note = document.createElement('div');
    note.className = 'trouble';
    note.textContent = storageTrouble;
    list.append(note);
  }

  function control(text, kind, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.className = kind;
    b.addEventListener('click', () => { action().catch(showError); });
    return b;
  }

  function showError(e) {
    document.getElementById('status').textContent = String(e.message || e);
  }

  // ---- the page

  function stage() { return document.getElementById('stage'); }

  // The largest whole scale at which the screen fits: beside the controls,
  // or alone on the screen in full screen.
  function layout() {
    const c = canvas();
    let width, height;
    if (document.fullscreenElement === stage()) {
      width = window.innerWidth;
      height = window.innerHeight;
    } else {
      const room = c.parentElement.getBoundingClientRect();
      width = Math.max(room.width, kPlaneWidth);
      height = window.innerHeight - c.getBoundingClientRect().top - 16;
    }
    let scale = Math.floor(Math.min(width / kPlaneWidth,
                                    height / kPlaneHeight));
    scale = Math.max(1, Math.min(kMaxScale, scale));
    c.style.width = kPlaneWidth * scale + 'px';
    c.style.height = kPlaneHeight * scale + 'px';
  }

  // A mouse event at its place on the canvas, in CSS pixels from the
  // canvas's corner (which the browser draws at a whole pixel).
  function mouse(kind, e) {
    const rect = canvas().getBoundingClientRect();
    push({
      kind,
      x: Math.floor(e.clientX - Math.round(rect.left)),
      y: Math.floor(e.clientY - Math.round(rect.top)),
      button: kind === 1 ? 0 : button(e),
      mods: mods(e),
      width: Math.round(rect.width),
      height: Math.round(rect.height),
      screenX: e.screenX,
      screenY: e.screenY,
    });
  }

  // Where the pointer is on the screen, as the page last saw it: a run
  // keeps the program's own pointer place until it moves from there.
  let pointerAt = null;
  function notePointer(e) { pointerAt = { x: e.screenX, y: e.screenY }; }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      stage().requestFullscreen();
    }
  }

  function listen() {
    const c = canvas();
    for (const kind of ['mousemove', 'mousedown', 'mouseup']) {
      window.addEventListener(kind, notePointer, true);
    }
    c.addEventListener('mousedown', (e) => {
      if (runState !== 'running' || button(e) < 0) return;
      e.preventDefault();
      c.focus();
      buttonsDown |= 1 << button(e);
      mouse(2, e);
    });
    // Moves over the screen, and anywhere while a button pressed on it is
    // down (taken to the screen's nearest edge).
    window.addEventListener('mousemove', (e) => {
      if (runState !== 'running') return;
      if (e.target === c || buttonsDown !== 0) mouse(1, e);
    });
    window.addEventListener('mouseup', (e) => {
      const b = button(e);
      if (b < 0 || (buttonsDown & (1 << b)) === 0) return;
      buttonsDown &= ~(1 << b);
      if (runState === 'running') mouse(3, e);
    });
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('blur', () => {
      buttonsDown = 0;
      if (runState === 'running') push({ kind: 5 });
    });
    document.addEventListener('keydown', (e) => {
      if (runState !== 'running' || e.target instanceof HTMLInputElement) {
        return;
      }
      // F11 stays the browser's full screen.
      if (e.code === 'F11') return;
      // Every other key is the program's: the space bar must not scroll
      // the page, nor F5 reload it.
      e.preventDefault();
      if (e.key === 'Enter' && e.altKey) {
        if (!e.repeat) toggleFullscreen();
        return;
      }
      push({ kind: 4, key: e.key, code: e.code, mods: mods(e),
             repeat: e.repeat });
    });
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);

    document.getElementById('start').addEventListener('submit', (e) => {
      e.preventDefault();
      window.kazmap.start(document.getElementById('name').value)
          .catch(showError);
    });
    const upload = document.getElementById('upload');
    upload.addEventListener('change', async () => {
      const file = upload.files[0];
      upload.value = '';
      if (!file) return;
      const bytes = new Uint8Array(await file.arrayBuffer());
      // Continued under its own name: NAME.KAZ is continued as NAME.
      const name = file.name.replace(/\.kaz$/i, '');
      document.getElementById('name').value = name;
      window.kazmap.continueFile(name, bytes).catch(showError);
    });
  }

  function describe(state) {
    if (state === 'normal') return 'The program has ended.';
    // The line the terminal gets after a break or an error.
    if (state === 'break' || state.startsWith('error')) {
      return lastMessage.charAt(0).toUpperCase() + lastMessage.slice(1) + '.';
    }
    if (state === 'refused') return 'Not started: ' + lastMessage + '.';
    if (state === 'stopped') return 'Stopped: ' + lastMessage + '.';
    return state;
  }

  function setControls(running) {
    for (const id of ['name', 'go', 'upload']) {
      document.getElementById(id).disabled = running;
    }
    document.getElementById('upload-label').classList.toggle('disabled',
                                                             running);
    for (const b of document.querySelectorAll('#files button')) {
      b.disabled = running;
    }
  }

  async function run(name, mode, bytes) {
    if (runState === 'running') throw new Error('the program is running');
    runState = 'running';
    await ready;
    lastMessage = '';
    lastConsole = new Uint8Array(0);
    started = performance.now();
    firstFrame = 0;
    events.length = 0;
    // Where the pointer was as the run begins (button: whether the page
    // knows it at all).
    events.push({ kind: 6, button: pointerAt ? 1 : 0,
                  screenX: pointerAt ? pointerAt.x : 0,
                  screenY: pointerAt ? pointerAt.y : 0 });
    buttonsDown = 0;
    setControls(true);
    for (const url of statusLinks.splice(0)) URL.revokeObjectURL(url);
    document.getElementById('status').textContent =
        'Running. Left click: a point; right click: take the last one back; ' +
        'space: save; F12 or Pause: STOP.';
    canvas().focus();
    let upload = 0;
    try {
      if (bytes) {
        upload = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, upload);
      }
      const ending = await ccall(
          'kazmap_run', 'number', ['string', 'number', 'number', 'number'],
          [String(name), mode, upload, bytes ? bytes.length : 0],
          { async: true });
      runState = ending === 0 ? 'normal'
               : ending === kBreak ? 'break'
               : ending === kRefused ? 'refused'
               : ending === kStopped ? 'stopped' : 'error ' + ending;
    } catch (e) {
      runState = 'stopped';
      lastMessage = String(e);
    } finally {
      if (upload) _free(upload);
    }
    setControls(false);
    document.getElementById('status').textContent = describe(runState);
    const before = kept;
    readDrive();
    if (runState === 'normal') offerDownloads(before);
    return runState;
  }

  // After a normal end, each file the run wrote anew (not on drive A before
  // it, or with other bytes) is offered for download beside the status.
  function offerDownloads(before) {
    for (const url of statusLinks.splice(0)) URL.revokeObjectURL(url);
    const status = document.getElementById('status');
    for (const name of Object.keys(kept).sort()) {
      const bytes = kept[name];
      const old = before[name];
      if (old && old.length === bytes.length &&
          old.every((b, i) => b === bytes[i])) {
        continue;
      }
      const a = document.createElement('a');
      const url = URL.createObjectURL(new Blob([bytes]));
      statusLinks.push(url);
      a.href = url;
      a.download = name.replace(/.*\//, '');
      a.className = 'saved';
      a.textContent = 'Download ' + name;
      status.append(' ', a);
    }
  }

  window.kazmap = {
    start(name) { return run(name, kNew, null); },
    continueFile(name, bytes) {
      if (bytes !== undefined && !(bytes instanceof Uint8Array)) {
        return Promise.reject(new Error('the file to continue is bytes'));
      }
      return run(name, bytes ? kContinueUpload : kContinueKept, bytes);
    },
    async savedFiles() {
      await ready;
      return Object.assign({}, kept);
    },
    async deleteFile(name) {
      if (runState === 'running') throw new Error('the program is running');
      await ready;
      if (ccall('kazmap_remove_file', 'number', ['string'], [name]) !== 0) {
        throw new Error('drive A holds no file ' + name);
      }
      readDrive();
    },
    async state() { return runState; },
    async message() { return lastMessage; },
    async console() { return lastConsole; },
    async timing() { return { ready: readyAt, started, firstFrame }; },
  };

  function init() {
    layout();
    listen();
    showFiles();
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', init);
  } else {
    init();
  }
})();
