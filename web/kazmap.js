// The page's side of the web front end (joined to the start of the
// emscripten output, so it shares its scope: HEAP32, HEAPU8, FS, ccall).
// It gathers the page's mouse and keyboard events for the program's steps
// (web/web_main.cpp), wakes a step that waits for input, draws the frames
// the steps hand over, and offers window.kazmap:
//   start(name)   runs the program with the name's words as its command
//                 line; a promise of the state once the run has ended
//   savedFiles()  a promise of { file name: Uint8Array } for the files kept
//                 on drive A (an in-memory folder that outlasts each run)
//   state()       a promise of "ready", "running", "normal", "break" or
//                 "error N"
//   timing()      a promise of { started, firstFrame } in milliseconds since
//                 the page's navigation began (firstFrame: 0 until drawn)
(function () {
  'use strict';

  const kPlaneWidth = 640;
  const kPlaneHeight = 400;
  const kMaxScale = 8;
  const kDrive = '/A';

  const events = [];
  let wake = null;
  let runState = 'ready';
  let started = 0;
  let firstFrame = 0;
  let buttonsDown = 0;

  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  Module.onRuntimeInitialized = () => resolveReady();

  // A macrotask that lets the browser draw and deliver events between the
  // steps of a busy program, without the delay that nested timers get.
  const channel = new MessageChannel();
  let resumeAfterYield = null;
  channel.port1.onmessage = () => {
    const resume = resumeAfterYield;
    resumeAfterYield = null;
    if (resume) resume();
  };

  function push(event) {
    events.push(event);
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  function mods(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
  }

  // The window's mouse buttons: left 0, right 1, middle 2.
  function button(e) {
    return e.button === 0 ? 0 : e.button === 2 ? 1 : e.button === 1 ? 2 : -1;
  }

  Module.kazmapPage = {
    takeEvent(ints, keyPtr, codePtr, room) {
      const e = events.shift();
      if (!e) return 0;
      HEAP32.set([e.kind, e.x | 0, e.y | 0, e.button | 0, e.mods | 0,
                  e.repeat ? 1 : 0, e.width | 0, e.height | 0], ints >> 2);
      stringToUTF8(e.key || '', keyPtr, room);
      stringToUTF8(e.code || '', codePtr, room);
      return 1;
    },
    waitForInput() {
      if (events.length > 0) return Promise.resolve();
      return new Promise((resolve) => { wake = resolve; });
    },
    yieldToPage() {
      return new Promise((resolve) => {
        resumeAfterYield = resolve;
        channel.port2.postMessage(0);
      });
    },
    // Draws part x, y, w, h of the frame at ptr (RGBA, width x height).
    present(ptr, width, height, x, y, w, h) {
      const canvas = document.getElementById('screen');
      const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr,
                                           width * height * 4);
      canvas.getContext('2d').putImageData(new ImageData(pixels, width, height),
                                           0, 0, x, y, w, h);
      if (firstFrame === 0) firstFrame = performance.now();
    },
  };

  // ---- the page ----

  function canvas() { return document.getElementById('screen'); }

  // The largest whole scale at which the screen fits beside the controls.
  function layout() {
    const c = canvas();
    const room = c.parentElement.getBoundingClientRect();
    const top = c.getBoundingClientRect().top;
    const width = Math.max(room.width, kPlaneWidth);
    const height = window.innerHeight - top - 16;
    let scale = Math.floor(Math.min(width / kPlaneWidth,
                                    height / kPlaneHeight));
    scale = Math.max(1, Math.min(kMaxScale, scale));
    c.style.width = kPlaneWidth * scale + 'px';
    c.style.height = kPlaneHeight * scale + 'px';
  }

  function mouse(kind, e) {
    const rect = canvas().getBoundingClientRect();
    push({
      kind,
      x: Math.floor(e.clientX - rect.left),
      y: Math.floor(e.clientY - rect.top),
      button: kind === 1 ? 0 : button(e),
      mods: mods(e),
      width: Math.round(rect.width),
      height: Math.round(rect.height),
    });
  }

  function typingInForm(e) {
    const t = e.target;
    return t instanceof HTMLInputElement || t instanceof HTMLButtonElement ||
           t instanceof HTMLTextAreaElement;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      canvas().requestFullscreen();
    }
  }

  function listen() {
    const c = canvas();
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
      if (runState !== 'running' || typingInForm(e)) return;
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

    const form = document.getElementById('start');
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      window.kazmap.start(document.getElementById('name').value);
    });
  }

  function listFiles(folder, prefix, out) {
    for (const name of FS.readdir(folder)) {
      if (name === '.' || name === '..') continue;
      const path = folder + '/' + name;
      const mode = FS.stat(path).mode;
      if (FS.isDir(mode)) {
        listFiles(path, prefix + name + '/', out);
      } else if (FS.isFile(mode)) {
        out[prefix + name] = FS.readFile(path);
      }
    }
    return out;
  }

  function describe(state) {
    if (state === 'normal') return 'The program has ended.';
    if (state === 'break') return 'The program was stopped (STOP).';
    if (state.startsWith('error')) {
      return 'The program ended with run-time ' + state + '.';
    }
    return state;
  }

  function showFiles(files) {
    const list = document.getElementById('files');
    list.replaceChildren();
    // (No destructuring: emscripten 3.1.6's JavaScript optimiser does not
    // read it.)
    for (const name of Object.keys(files)) {
      const bytes = files[name];
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([bytes]));
      a.download = name.replace(/.*\//, '');
      a.textContent = name + ' (' + bytes.length + ' bytes)';
      list.append(a);
    }
  }

  function setControls(running) {
    document.getElementById('name').disabled = running;
    document.getElementById('go').disabled = running;
  }

  window.kazmap = {
    async start(name) {
      if (runState === 'running') throw new Error('the program is running');
      await ready;
      runState = 'running';
      started = performance.now();
      firstFrame = 0;
      events.length = 0;
      buttonsDown = 0;
      setControls(true);
      document.getElementById('status').textContent = 'Running.';
      canvas().focus();
      try {
        const ending = await ccall('kazmap_run', 'number', ['string'],
                                   [String(name)], { async: true });
        runState = ending === 0 ? 'normal'
                 : ending === -1 ? 'break' : 'error ' + ending;
      } catch (e) {
        runState = 'failed: ' + e;
      }
      setControls(false);
      document.getElementById('status').textContent = describe(runState);
      showFiles(listFiles(kDrive, '', {}));
      return runState;
    },
    async savedFiles() {
      await ready;
      return FS.analyzePath(kDrive).exists ? listFiles(kDrive, '', {}) : {};
    },
    async state() { return runState; },
    async timing() { return { started, firstFrame }; },
  };

  function init() {
    layout();
    listen();
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', init);
  } else {
    init();
  }
})();
