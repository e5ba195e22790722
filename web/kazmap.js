// The page's side of the web front end (joined to the start of the
// emscripten output, so it shares its scope: HEAP32, HEAPU8, ccall). It
// gathers the page's pointer (mouse, touch, pen) and keyboard events for
// the program's steps (web/web_main.cpp), wakes a step that waits for
// input, draws the frames the steps hand over at the page's size, keeps
// the list of drive A's files (and a copy of them in the browser's storage
// for the next visit), makes and reads the links that carry a file, and
// offers window.kazmap (described in the README):
//   start(name)                a new run with the name's words as its
//                              command line; a promise of the state once
//                              the run has ended
//   continueFile(name, bytes)  the same, going on with NAME.KAZ: the kept
//                              one, or `bytes` (a Uint8Array) put on drive
//                              A as NAME.KAZ first
//   savedFiles()               a promise of { file name: Uint8Array } for
//                              the files kept on drive A
//   deleteFile(name)           removes a kept file
//   shareLink(name)            a promise of the link that carries the kept
//                              file (what Share copies)
//   state()                    a promise of "ready", "running", "normal",
//                              "break", "error N", "refused" or "stopped"
//   message()                  a promise of why the last run was refused
//                              or stopped, or of the line the terminal
//                              gets after an error or a break (from the
//                              key prompt on; "" after a normal end)
//   console()                  a promise of the bytes the last run wrote to
//                              the console (Shift-JIS, as console.bin)
//   screen()                   a promise of the 640 x 400 screen as last
//                              drawn, RGBA bytes row by row
//   points()                   a promise of the program's points as the
//                              page last learned them, [x, y] pairs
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
  const kRecover = 3;
  const kBreak = -1;
  const kRefused = -2;
  const kStopped = -3;

  const events = [];
  let wake = null;
  let wakeTimer = null;
  let runState = 'ready';
  // The key prompt after an error or a break waits (the run goes on).
  let prompting = false;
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
  // The file Share gives: the one the last run saved or continued.
  let currentFile = '';

  // Opened from a file, the browser refuses the WebAssembly's fetch: the
  // page says so in one line instead of starting it.
  const fromFile = location.protocol === 'file:';
  const kFromFileLine =
      'This page cannot run from a file: the browser does not let a page ' +
      'opened from file:// load its WebAssembly. Serve its folder instead, ' +
      'e.g. with scripts/web.sh --serve, and open http://127.0.0.1:8098/.';
  if (fromFile) {
    Module.instantiateWasm = () => ({});
  } else if (window.kazmapModule) {
    // The module the page's head began to compile as it was read: only
    // its instance is made here.
    Module.instantiateWasm = (imports, receive) => {
      window.kazmapModule
          .then((module) => WebAssembly.instantiate(module, imports)
              .then((instance) => receive(instance, module)))
          .catch((e) => abort('kazmap.wasm: ' + e));
      return {};
    };
  }
  // Until the program's first frame is drawn, when a run begins as the
  // page loads, the page shows its screen alone (web/index.html), so that
  // the browser lays out one canvas, not the page of controls, on the way
  // to that frame. The rest is shown, laid out and filled once the frame
  // is drawn, or at `load` when no run has begun by then, or when the run
  // ends first.
  let early = document.documentElement.classList.contains('early');
  const whenShown = [];
  function afterShown(what) {
    if (early) whenShown.push(what);
    else what();
  }
  function showPage() {
    if (!early) return;
    early = false;
    document.documentElement.classList.remove('early');
    layout();
    if (runState === 'running' && !prompting) {
      canvas().focus({ preventScroll: true });
    }
    for (const what of whenShown.splice(0)) what();
  }
  // The first frame's own paint first, then the rest (in a page the
  // browser does not draw, at once).
  function showPageSoon() {
    if (!early) return;
    requestAnimationFrame(() => setTimeout(showPage, 0));
    setTimeout(showPage, 250);
  }
  window.addEventListener('load', () => {
    if (runState !== 'running') showPage();
  });

  let startFault = '';
  Module.onAbort = (what) => {
    startFault = 'The page could not start its WebAssembly (' +
                 String(what || 'no reason given') + ').';
    const status = document.getElementById('status');
    if (status) status.textContent = startFault;
    showPage();
  };

  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  let readyAt = 0;
  Module.onRuntimeInitialized = () => {
    readyAt = performance.now();
    restoreDrive();
    resolveReady();
    afterShown(() => {
      offerLink();
      offerJournal();
    });
  };

  // The full-width glyphs but those of the program's own texts come in a
  // file of their own (web/glyph_table.h), fetched once the first frame is
  // drawn, or at once when the screen shows one of them before that.
  let glyphs = null;
  function loadGlyphs() {
    if (!glyphs) {
      glyphs = ready.then(() => fetch('kazmap-glyphs.bin'))
          .then((response) => {
            if (!response.ok) throw new Error('HTTP ' + response.status);
            return response.arrayBuffer();
          })
          .then((buffer) => {
            const bytes = new Uint8Array(buffer);
            const at = _malloc(Math.max(1, bytes.length));
            HEAPU8.set(bytes, at);
            // Called directly, not through ccall, which while a run waits
            // would take the run's own promise.
            const refused = _kazmap_load_glyph_file(at, bytes.length);
            _free(at);
            if (refused !== 0) throw new Error('not this build\'s file');
          })
          .catch((e) => console.warn('kazmap-glyphs.bin: ' + e));
    }
    return glyphs;
  }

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

  // The window's mouse buttons: left 0, right 1, middle 2 (a pen's tip is
  // the left button, its barrel button the right one).
  function button(e) {
    return e.button === 0 ? 0 : e.button === 2 ? 1 : e.button === 1 ? 2 : -1;
  }
  // A window button's bit in a pointer event's `buttons`.
  const kButtonsBit = [1, 2, 4];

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
    // Takes part x, y, w, h of the frame at ptr (RGBA, width x height)
    // into the kept screen and draws it.
    present(ptr, width, height, x, y, w, h) {
      const into = screenImage.data;
      for (let row = y; row < y + h; ++row) {
        const from = ptr + (row * width + x) * 4;
        into.set(HEAPU8.subarray(from, from + w * 4),
                 (row * kPlaneWidth + x) * 4);
      }
      if (shownImage !== screenImage) compose(x, y, w, h);
      paint(x, y, w, h);
      if (firstFrame === 0) {
        firstFrame = performance.now();
        if (!glyphs) setTimeout(loadGlyphs, 0);
        showPageSoon();
      }
    },
    glyphsLoaded: loadGlyphs,
    // The program's points, for the path.
    // The program's points, for the path, the journal and the preview.
    points(ptr, count) {
      aids.points = HEAP16.slice(ptr >> 1, (ptr >> 1) + 2 * count);
      if (aids.path) drawPath();
      journalPoints(aids.points);
    },
    // A reference file's points, or its first fault (kazmap_read_reference).
    reference(ptr, count, fault) {
      const done = referenceWaits.shift();
      if (!done) return;
      done(fault ? { fault: UTF8ToString(fault) }
                 : { points: HEAP16.slice(ptr >> 1, (ptr >> 1) + 2 * count) });
    },
    file(name, ptr, size) {
      listing[UTF8ToString(name)] = HEAPU8.slice(ptr, ptr + size);
    },
    console(ptr, size) { lastConsole = HEAPU8.slice(ptr, ptr + size); },
    message(line) { lastMessage = UTF8ToString(line); },
    // The key prompt after an error or a break waits: its English line is
    // known now, before the key that ends the run.
    prompt(line) {
      lastMessage = UTF8ToString(line);
      prompting = true;
      leaveFullscreen();
      showPrompt();
      setControls();
    },
  };

  // ---- the screen at the page's size

  // The 640 x 400 screen as the program last drew it.
  const screenImage = new ImageData(kPlaneWidth, kPlaneHeight);
  // How the canvas shows it. Whole: the canvas holds the screen itself and
  // the browser shows each screen pixel as a whole number of device pixels
  // (image-rendering: pixelated). Otherwise the canvas holds the device
  // pixels it covers, drawn with the window's sharp filter (xs, ys).
  let view = { whole: true, width: kPlaneWidth, height: kPlaneHeight,
               xs: null, ys: null };

  // The window's sharp filter (pictures/scalers.h, SharpScaler), with the
  // same shares and rounding: each canvas pixel is the average of the
  // screen pixels its area covers, so that at any size every screen row
  // and column shows, as wide as its share, blended where two meet.
  const kOne = 4096;

  // Which screen pixels cover each canvas pixel along one axis, and their
  // shares in 1/kOne.
  function prepareAxis(extent, plane) {
    const first = new Int32Array(extent);
    const taps = new Int32Array(extent);
    const offset = new Int32Array(extent);
    const share = [];
    for (let i = 0; i < extent; ++i) {
      // In units of 1/extent of a screen pixel: [i * plane, (i + 1) * plane).
      const from = i * plane;
      const to = from + plane;
      first[i] = Math.floor(from / extent);
      offset[i] = share.length;
      // Rounded from their running sum, so that they add up to kOne and a
      // canvas pixel inside one screen pixel takes it whole.
      let covered = 0;
      let given = 0;
      for (let s = first[i]; s * extent < to && s < plane; ++s) {
        covered += Math.min(to, (s + 1) * extent) - Math.max(from, s * extent);
        const upto = Math.floor((covered * kOne + Math.floor(plane / 2)) /
                                plane);
        share.push(upto - given);
        given = upto;
        ++taps[i];
      }
    }
    return { extent, first, taps, offset, share: Uint16Array.from(share) };
  }

  // The first canvas offset whose screen pixel is p or beyond.
  function edge(p, extent, plane) {
    return Math.floor((p * extent + plane - 1) / plane);
  }

  // The canvas pixels that show screen part x, y, w, h: { image, x, y }.
  function sharpRegion(rx, ry, rw, rh) {
    const xs = view.xs;
    const ys = view.ys;
    const x0 = Math.floor(rx * xs.extent / kPlaneWidth);
    const x1 = Math.min(xs.extent, edge(rx + rw, xs.extent, kPlaneWidth));
    const y0 = Math.floor(ry * ys.extent / kPlaneHeight);
    const y1 = Math.min(ys.extent, edge(ry + rh, ys.extent, kPlaneHeight));
    const w = x1 - x0;
    const h = y1 - y0;
    if (w <= 0 || h <= 0) return null;
    const from = shownImage.data;
    // Each screen row scaled across the canvas columns once (RGB).
    const rows = new Array(kPlaneHeight);
    const scaledRow = (r) => {
      if (rows[r]) return rows[r];
      const line = new Uint8Array(w * 3);
      const base = r * kPlaneWidth * 4;
      for (let i = 0; i < w; ++i) {
        const x = x0 + i;
        const n = xs.taps[x];
        let p = base + xs.first[x] * 4;
        if (n === 1) {
          line[i * 3] = from[p];
          line[i * 3 + 1] = from[p + 1];
          line[i * 3 + 2] = from[p + 2];
          continue;
        }
        const o = xs.offset[x];
        let red = kOne / 2;
        let green = kOne / 2;
        let blue = kOne / 2;
        for (let t = 0; t < n; ++t, p += 4) {
          const s = xs.share[o + t];
          red += s * from[p];
          green += s * from[p + 1];
          blue += s * from[p + 2];
        }
        line[i * 3] = red >> 12;
        line[i * 3 + 1] = green >> 12;
        line[i * 3 + 2] = blue >> 12;
      }
      rows[r] = line;
      return line;
    };
    const image = new ImageData(w, h);
    const out = image.data;
    for (let j = 0; j < h; ++j) {
      const y = y0 + j;
      const n = ys.taps[y];
      const o = ys.offset[y];
      let q = j * w * 4;
      if (n === 1) {
        const line = scaledRow(ys.first[y]);
        for (let i = 0; i < w; ++i, q += 4) {
          out[q] = line[i * 3];
          out[q + 1] = line[i * 3 + 1];
          out[q + 2] = line[i * 3 + 2];
          out[q + 3] = 255;
        }
        continue;
      }
      const lines = [];
      for (let t = 0; t < n; ++t) lines.push(scaledRow(ys.first[y] + t));
      for (let i = 0; i < w; ++i, q += 4) {
        for (let c = 0; c < 3; ++c) {
          let sum = kOne / 2;
          for (let t = 0; t < n; ++t) {
            sum += ys.share[o + t] * lines[t][i * 3 + c];
          }
          out[q + c] = sum >> 12;
        }
        out[q + 3] = 255;
      }
    }
    return { image, x: x0, y: y0 };
  }

  // Draws screen part x, y, w, h on the canvas.
  function paint(x, y, w, h) {
    if (!context) return;
    if (view.whole) {
      context.putImageData(shownImage, 0, 0, x, y, w, h);
      return;
    }
    const part = sharpRegion(x, y, w, h);
    if (part) context.putImageData(part.image, part.x, part.y);
  }

  function stage() { return document.getElementById('stage'); }

  // The screen's width in CSS pixels in a room of that size: the largest
  // whole scale that fits (at least 150 CSS pixels high), or, where none
  // fits and in full screen, the largest of its 8:5 shape that does.
  function fitWidth(width, height, full) {
    width = Math.max(1, width);
    height = Math.max(150, height);
    const k = Math.min(kMaxScale, Math.floor(Math.min(
        width / kPlaneWidth, height / kPlaneHeight)));
    return k >= 1 && !full ? kPlaneWidth * k
                           : Math.min(width, height * kPlaneWidth / kPlaneHeight);
  }

  // The screen's size and the place of the buttons that work it: under
  // the screen, or beside it where that leaves the screen larger (a phone
  // held sideways). It is drawn in whole device pixels when each screen
  // pixel gets a whole number of them, else with the sharp filter at the
  // device's own pixels.
  function layout() {
    // (Laid out once the page is shown.)
    if (early) return;
    const c = canvas();
    const s = stage();
    const controls = document.getElementById('controls');
    const full = document.fullscreenElement === s;
    const gap = 8;
    const width = full ? window.innerWidth : s.clientWidth;
    const height = window.innerHeight -
                   (full ? 0 : s.getBoundingClientRect().top);
    s.classList.add('beside');
    const side = controls.offsetWidth;
    s.classList.remove('beside');
    const under = controls.offsetHeight;
    const underWidth = fitWidth(width, height - under - 3 * gap, full);
    const besideWidth = fitWidth(width - side - gap, height - 2 * gap, full);
    const beside = besideWidth > underWidth;
    s.classList.toggle('beside', beside);
    const cssWidth = beside ? besideWidth : underWidth;
    const ratio = window.devicePixelRatio || 1;
    const deviceWidth = Math.max(1, Math.round(cssWidth * ratio));
    const deviceHeight = Math.max(1, Math.round(deviceWidth * kPlaneHeight /
                                                kPlaneWidth));
    const whole = deviceWidth % kPlaneWidth === 0 &&
                  deviceHeight === deviceWidth / kPlaneWidth * kPlaneHeight;
    const changed = whole !== view.whole ||
                    (!whole && (deviceWidth !== view.width ||
                                deviceHeight !== view.height));
    c.style.width = deviceWidth / ratio + 'px';
    c.style.height = deviceHeight / ratio + 'px';
    c.classList.toggle('whole', whole);
    placePath(deviceWidth, deviceHeight, ratio);
    if (!changed) return;
    if (whole) {
      view = { whole: true, width: kPlaneWidth, height: kPlaneHeight,
               xs: null, ys: null };
    } else {
      view = { whole: false, width: deviceWidth, height: deviceHeight,
               xs: prepareAxis(deviceWidth, kPlaneWidth),
               ys: prepareAxis(deviceHeight, kPlaneHeight) };
    }
    // (A canvas given a size is cleared.)
    c.width = view.width;
    c.height = view.height;
    if (!context) context = c.getContext('2d');
    paint(0, 0, kPlaneWidth, kPlaneHeight);
  }

  // ---- the aids beside the screen: the underlay and the path

  // Neither is drawn into the screen the program made (screenImage, what
  // kazmap.screen() gives): the underlay is laid in when the canvas is
  // drawn, into a copy of the screen (shownImage) where the drawing area
  // is black, and the path stands on a canvas of its own over the screen.
  // While both are off the screen is drawn as it is, and the program's
  // steps send no points.

  // The drawing area of the editing screen, from the top-left corner.
  const kAreaWidth = 512;
  const kAreaHeight = 384;
  // The largest picture taken, as the window takes it: at most 64 MiB, at
  // most 8192 pixels a side, checked in the header before it is decoded.
  const kMaxPictureBytes = 64 * 1024 * 1024;
  const kMaxPictureSide = 8192;
  // Where the aids are kept for the next visit, beside drive A: the
  // picture (fitted to the drawing area, as a PNG), its opacity and
  // whether the underlay and the path show.
  const kAidsKey = 'kazmap.aids';
  // The most a kept picture may take in the browser's storage (a 512 x 384
  // PNG as a data URL is far less).
  const kMaxKeptPicture = 4 * 1024 * 1024;

  // The digits of the screen's font (8 x 16, a row a byte), which number
  // the points as the window numbers them.
  const kDigitRows = [
    '00000000182442464a52624224180000', '000000000818280808080808083e0000',
    '000000003c4242020c102040407e0000', '000000003c4242021c020242423c0000',
    '00000000040c142444447e0404040000', '000000007e4040407c020202423c0000',
    '000000001c2040407c424242423c0000', '000000007e0202040404080808080000',
    '000000003c4242423c424242423c0000', '000000003c4242423e02020204380000',
  ].map((hex) => Uint8Array.from(hex.match(/../g), (b) => parseInt(b, 16)));
  // The rows and columns of the digits that hold ink.
  const kDigitInk = (() => {
    const ink = { top: 16, bottom: -1, left: 8, right: -1 };
    for (const rows of kDigitRows) {
      for (let row = 0; row < 16; ++row) {
        for (let col = 0; col < 8; ++col) {
          if ((rows[row] & (0x80 >> col)) === 0) continue;
          ink.top = Math.min(ink.top, row);
          ink.bottom = Math.max(ink.bottom, row);
          ink.left = Math.min(ink.left, col);
          ink.right = Math.max(ink.right, col);
        }
      }
    }
    ink.width = ink.right - ink.left + 1;
    ink.height = ink.bottom - ink.top + 1;
    return ink;
  })();

  const aids = {
    path: false,
    // The program's points as its last step handed them (x, y pairs).
    points: new Int16Array(0),
    // The picture fitted into the drawing area over black, at full
    // strength (RGBA, 512 x 384); its name; whether it shows; its
    // opacity in percent and the picture at that opacity.
    picture: null,
    pictureName: '',
    underlay: false,
    opacity: 100,
    dimmed: null,
    // The path canvas's size in device pixels, and device pixels a CSS
    // pixel.
    width: kPlaneWidth,
    height: kPlaneHeight,
    ratio: 1,
  };
  // What the canvas shows: the screen itself, or with the underlay laid in.
  let shownImage = screenImage;

  function pathCanvas() { return document.getElementById('path'); }

  // Screen part x, y, w, h of shownImage: the screen's pixels, except that
  // black pixels of the drawing area show the underlay.
  function compose(x, y, w, h) {
    const from = screenImage.data;
    const into = shownImage.data;
    const under = aids.dimmed;
    for (let row = y; row < y + h; ++row) {
      let p = (row * kPlaneWidth + x) * 4;
      const end = p + w * 4;
      into.set(from.subarray(p, end), p);
      if (row >= kAreaHeight) continue;
      const areaEnd = (row * kPlaneWidth + Math.min(x + w, kAreaWidth)) * 4;
      let q = (row * kAreaWidth + x) * 4;
      for (; p < areaEnd; p += 4, q += 4) {
        if ((from[p] | from[p + 1] | from[p + 2]) === 0) {
          into[p] = under[q];
          into[p + 1] = under[q + 1];
          into[p + 2] = under[q + 2];
          into[p + 3] = 255;
        }
      }
    }
  }

  // The picture at the chosen opacity over black, and the screen drawn
  // again with it (or without it).
  function showUnderlay() {
    const on = aids.underlay && aids.picture !== null;
    if (on) {
      const from = aids.picture.data;
      const dimmed = new Uint8ClampedArray(from.length);
      const k = aids.opacity;
      for (let i = 0; i < from.length; i += 4) {
        dimmed[i] = Math.floor((from[i] * k + 50) / 100);
        dimmed[i + 1] = Math.floor((from[i + 1] * k + 50) / 100);
        dimmed[i + 2] = Math.floor((from[i + 2] * k + 50) / 100);
        dimmed[i + 3] = 255;
      }
      aids.dimmed = dimmed;
      if (shownImage === screenImage) {
        shownImage = new ImageData(kPlaneWidth, kPlaneHeight);
      }
      compose(0, 0, kPlaneWidth, kPlaneHeight);
    } else {
      aids.dimmed = null;
      shownImage = screenImage;
    }
    // (Before the first run too: the picture shows where it will lie.)
    if (!context) context = canvas().getContext('2d');
    paint(0, 0, kPlaneWidth, kPlaneHeight);
    showAidControls();
  }

  // Where a picture of width x height lies in the drawing area: as large
  // as fits with its shape kept, centred.
  function fitPicture(width, height) {
    let w;
    let h;
    if (width * kAreaHeight >= height * kAreaWidth) {
      w = kAreaWidth;
      h = Math.floor((2 * height * kAreaWidth + width) / (2 * width));
    } else {
      h = kAreaHeight;
      w = Math.floor((2 * width * kAreaHeight + height) / (2 * height));
    }
    w = Math.max(w, 1);
    h = Math.max(h, 1);
    return { x: (kAreaWidth - w) >> 1, y: (kAreaHeight - h) >> 1,
             width: w, height: h };
  }

  // Why a file's first bytes are no picture the underlay takes, or '';
  // and its size from its header.
  function pictureHeader(bytes, size) {
    if (size > kMaxPictureBytes) {
      return { fault: 'it is larger than 64 MiB' };
    }
    const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b) ||
        String.fromCharCode(bytes[12], bytes[13], bytes[14], bytes[15]) !== 'IHDR') {
      return { fault: 'it is no PNG file' };
    }
    const view = new DataView(bytes.buffer, bytes.byteOffset, 24);
    const width = view.getUint32(16);
    const height = view.getUint32(20);
    if (width === 0 || height === 0) {
      return { fault: 'its header gives no pixels' };
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
      return { fault: 'it is ' + width + ' x ' + height + ' pixels, more ' +
                      'than ' + kMaxPictureSide + ' x ' + kMaxPictureSide };
    }
    return { fault: '', width, height };
  }

  // The picture in a blob fitted into the drawing area over black, as an
  // ImageData of 512 x 384 (transparent parts laid over black).
  async function fittedPicture(blob, width, height) {
    const place = fitPicture(width, height);
    const options = { premultiplyAlpha: 'premultiply',
                      colorSpaceConversion: 'none' };
    if (place.width !== width || place.height !== height) {
      options.resizeWidth = place.width;
      options.resizeHeight = place.height;
      options.resizeQuality = 'high';
    }
    const bitmap = await createImageBitmap(blob, options);
    try {
      const area = document.createElement('canvas');
      area.width = kAreaWidth;
      area.height = kAreaHeight;
      const ctx = area.getContext('2d');
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, kAreaWidth, kAreaHeight);
      ctx.drawImage(bitmap, place.x, place.y, place.width, place.height);
      return { image: ctx.getImageData(0, 0, kAreaWidth, kAreaHeight),
               png: area.toDataURL('image/png') };
    } finally {
      bitmap.close();
    }
  }

  function aidsNote(text) {
    document.getElementById('aids-note').textContent = text;
  }

  // Takes a picture from the computer as the underlay, or refuses it with
  // one line and changes nothing.
  async function choosePicture(file) {
    const name = shown(file.name);
    let fitted;
    try {
      const head = new Uint8Array(await file.slice(0, 24).arrayBuffer());
      const header = pictureHeader(head, file.size);
      if (header.fault) throw new Error(header.fault);
      try {
        fitted = await fittedPicture(file, header.width, header.height);
      } catch (e) {
        throw new Error('it cannot be decoded');
      }
    } catch (e) {
      aidsNote('The picture is refused: cannot read ' + name + ': ' +
               e.message + '.');
      return;
    }
    aids.picture = fitted.image;
    aids.pictureName = file.name;
    aids.underlay = true;
    const kept = keepAids(fitted.png);
    aidsNote('The underlay is ' + name + '.' +
             (kept ? '' : ' The browser did not keep it for the next visit.'));
    showUnderlay();
  }

  // Keeps the aids for the next visit; `png`: the picture as a data URL
  // when it is new (else the kept one stays). Returns whether the browser
  // kept it.
  function keepAids(png) {
    let picture = null;
    try {
      const old = JSON.parse(window.localStorage.getItem(kAidsKey) || '{}');
      picture = old && typeof old.picture === 'string' ? old.picture : null;
    } catch (e) {
      picture = null;
    }
    if (png !== undefined) picture = png;
    if (aids.picture === null) picture = null;
    const item = { path: aids.path, underlay: aids.underlay,
                   opacity: aids.opacity, name: aids.pictureName, picture,
                   journal: journal.on };
    try {
      window.localStorage.setItem(kAidsKey, JSON.stringify(item));
      return true;
    } catch (e) {
      try {
        item.picture = null;
        window.localStorage.setItem(kAidsKey, JSON.stringify(item));
      } catch (again) {
        // No room at all: the aids are as they are for this visit only.
      }
      return false;
    }
  }

  // Puts back the aids of the last visit. A kept picture that cannot be
  // read back (no PNG of the drawing area's size) is left out, in one
  // line, and forgotten.
  async function restoreAids() {
    let item = null;
    try {
      item = JSON.parse(window.localStorage.getItem(kAidsKey));
    } catch (e) {
      item = null;
    }
    if (item === null || typeof item !== 'object') return;
    aids.path = item.path === true;
    journal.on = item.journal !== false;
    if (Number.isInteger(item.opacity) && item.opacity >= 0 &&
        item.opacity <= 100) {
      aids.opacity = item.opacity;
    }
    if (typeof item.picture === 'string') {
      try {
        if (item.picture.length > kMaxKeptPicture ||
            !item.picture.startsWith('data:image/png;base64,')) {
          throw new Error('no picture');
        }
        const blob = await (await fetch(item.picture)).blob();
        const head = new Uint8Array(await blob.slice(0, 24).arrayBuffer());
        const header = pictureHeader(head, blob.size);
        if (header.fault || header.width !== kAreaWidth ||
            header.height !== kAreaHeight) {
          throw new Error('no picture of the drawing area');
        }
        aids.picture =
            (await fittedPicture(blob, kAreaWidth, kAreaHeight)).image;
        aids.pictureName = typeof item.name === 'string' ? item.name : '';
        aids.underlay = item.underlay === true;
      } catch (e) {
        aids.picture = null;
        aidsNote('The picture kept from the last visit could not be read ' +
                 'back; it is left out.');
        keepAids();
      }
    }
    document.getElementById('opacity').value = String(aids.opacity);
    showUnderlay();
    showPath();
  }

  // The path canvas over the screen, the screen's size (`width` x
  // `height` device pixels, `ratio` a CSS pixel).
  function placePath(width, height, ratio) {
    const c = canvas();
    const p = pathCanvas();
    p.style.left = c.offsetLeft + 'px';
    p.style.top = c.offsetTop + 'px';
    p.style.width = c.style.width;
    p.style.height = c.style.height;
    for (const id of ['references', 'marker']) {
      const o = document.getElementById(id);
      o.style.left = p.style.left;
      o.style.top = p.style.top;
      o.style.width = p.style.width;
      o.style.height = p.style.height;
    }
    if (width === aids.width && height === aids.height &&
        ratio === aids.ratio) {
      return;
    }
    aids.width = width;
    aids.height = height;
    aids.ratio = ratio;
    if (aids.path) drawPath();
    drawReferences();
  }

  // The dark outline the path's lines, rings and numbers keep.
  const kOutline = 'rgb(0, 0, 0)';

  // The first path pixel whose screen pixel is p or beyond.
  function pathEdge(p, extent, plane) {
    return Math.floor((p * extent + plane - 1) / plane);
  }

  // The path as the window draws it, at the canvas's device pixels: thin
  // red lines joining the points in order, a ring round each point (one
  // screen pixel, hard to find) and its order number, each a CSS pixel
  // of the window's at the page's zoom. Each keeps a dark outline a CSS
  // pixel wide, so that it stays readable over a light underlay.
  function drawPath() {
    const p = pathCanvas();
    p.hidden = !aids.path;
    if (!aids.path) return;
    if (p.width !== aids.width || p.height !== aids.height) {
      p.width = aids.width;
      p.height = aids.height;
    }
    const ctx = p.getContext('2d');
    ctx.clearRect(0, 0, p.width, p.height);
    const u = Math.max(1, Math.round(aids.ratio));
    const block = (x, y) => {
      const x0 = pathEdge(x, p.width, kPlaneWidth);
      const y0 = pathEdge(y, p.height, kPlaneHeight);
      return { x: x0, y: y0,
               w: Math.max(1, pathEdge(x + 1, p.width, kPlaneWidth) - x0),
               h: Math.max(1, pathEdge(y + 1, p.height, kPlaneHeight) - y0) };
    };
    const gap = 2 * u;
    const ring = (b) => ({ x: b.x - gap - u, y: b.y - gap - u,
                           w: b.w + 2 * (gap + u), h: b.h + 2 * (gap + u) });
    const end = block(kAreaWidth, kAreaHeight);
    const boundsW = end.x + end.w;
    const pts = aids.points;
    const n = pts.length >> 1;
    const blocks = [];
    for (let i = 0; i < n; ++i) blocks.push(block(pts[2 * i], pts[2 * i + 1]));
    // The lines, from centre to centre, left out inside the rings so that
    // the points themselves show as they are.
    // (A line of an odd width stands on the middle of its pixels.)
    const half = (u % 2) / 2;
    const lines = () => {
      ctx.beginPath();
      for (let i = 1; i < n; ++i) {
        const a = blocks[i - 1];
        const b = blocks[i];
        ctx.moveTo(a.x + (a.w >> 1) + half, a.y + (a.h >> 1) + half);
        ctx.lineTo(b.x + (b.w >> 1) + half, b.y + (b.h >> 1) + half);
      }
    };
    ctx.strokeStyle = kOutline;
    ctx.lineWidth = 3 * u;
    lines();
    ctx.stroke();
    ctx.strokeStyle = 'rgb(255, 0, 0)';
    ctx.lineWidth = u;
    lines();
    ctx.stroke();
    const ink = kDigitInk;
    for (let i = 0; i < n; ++i) {
      const r = ring(blocks[i]);
      // The ring's outline on both its sides; the point inside stays as
      // the screen shows it.
      ctx.clearRect(r.x - u, r.y - u, r.w + 2 * u, r.h + 2 * u);
      ctx.fillStyle = kOutline;
      ctx.fillRect(r.x - u, r.y - u, r.w + 2 * u, r.h + 2 * u);
      ctx.clearRect(r.x + 2 * u, r.y + 2 * u, r.w - 4 * u, r.h - 4 * u);
      ctx.fillStyle = 'rgb(255, 255, 255)';
      ctx.fillRect(r.x, r.y, r.w, u);
      ctx.fillRect(r.x, r.y + r.h - u, r.w, u);
      ctx.fillRect(r.x, r.y, u, r.h);
      ctx.fillRect(r.x + r.w - u, r.y, u, r.h);
      // The number up and to the right of its ring; to the left at the
      // grid's right edge, below it at the top.
      const digits = String(i + 1);
      const width = (digits.length * (ink.width + 1) - 1) * u;
      let left = r.x + r.w + u;
      if (left + width > boundsW) left = r.x - u - width;
      let top = r.y - u - ink.height * u;
      if (top < 0) top = r.y + r.h + u;
      // Each ink pixel with the pixels round it in the outline first, then
      // the digits in white over it.
      for (const grow of [u, 0]) {
        ctx.fillStyle = grow > 0 ? kOutline : 'rgb(255, 255, 255)';
        let x = left;
        for (const d of digits) {
          const rows = kDigitRows[d.charCodeAt(0) - 48];
          for (let row = ink.top; row <= ink.bottom; ++row) {
            for (let col = ink.left; col <= ink.right; ++col) {
              if ((rows[row] & (0x80 >> col)) === 0) continue;
              ctx.fillRect(x + (col - ink.left) * u - grow,
                           top + (row - ink.top) * u - grow, u + 2 * grow,
                           u + 2 * grow);
            }
          }
          x += (ink.width + 1) * u;
        }
      }
    }
  }

  function showPath() {
    drawPath();
    showAidControls();
  }

  // The page shows the path or hides it; a running program's steps send
  // its points from now on, or no longer.
  function setPath(on) {
    aids.path = on;
    askPoints();
    keepAids();
    showPath();
  }

  function setUnderlay(on) {
    if (aids.picture === null) return;
    aids.underlay = on;
    keepAids();
    showUnderlay();
  }

  function showAidControls() {
    const path = document.getElementById('path-toggle');
    path.setAttribute('aria-pressed', String(aids.path));
    const under = document.getElementById('underlay-toggle');
    under.disabled = aids.picture === null;
    under.setAttribute('aria-pressed', String(aids.underlay &&
                                              aids.picture !== null));
    document.getElementById('forget-picture').disabled = aids.picture === null;
    const opacity = document.getElementById('opacity');
    opacity.disabled = aids.picture === null;
    opacity.setAttribute('aria-valuetext', aids.opacity + ' %');
    document.getElementById('opacity-value').textContent = aids.opacity + ' %';
  }

  function listenAids() {
    // Clicked or dragged with a pointer while the program runs, the aids
    // hand the focus back to the screen, so that the keys stay the
    // program's (the space bar saves rather than working the button).
    const backToScreen = (e) => {
      if (e.detail > 0 && runState === 'running') {
        canvas().focus({ preventScroll: true });
      }
    };
    document.getElementById('path-toggle').addEventListener('click', (e) => {
      setPath(!aids.path);
      backToScreen(e);
    });
    document.getElementById('underlay-toggle').addEventListener(
        'click', (e) => {
          setUnderlay(!aids.underlay);
          backToScreen(e);
        });
    const file = document.getElementById('underlay-file');
    document.getElementById('choose-picture').addEventListener(
        'click', () => file.click());
    file.addEventListener('change', () => {
      const chosen = file.files[0];
      file.value = '';
      if (chosen) choosePicture(chosen).catch(showError);
    });
    document.getElementById('forget-picture').addEventListener('click', () => {
      aids.picture = null;
      aids.pictureName = '';
      aids.underlay = false;
      keepAids();
      aidsNote('The underlay is forgotten.');
      showUnderlay();
    });
    const opacity = document.getElementById('opacity');
    opacity.addEventListener('input', () => {
      aids.opacity = Math.min(100, Math.max(0, Math.round(
          Number(opacity.value) || 0)));
      showUnderlay();
    });
    opacity.addEventListener('change', () => keepAids());
    opacity.addEventListener('pointerup', () => backToScreen({ detail: 1 }));
  }

  // The window's keys for the aids, which the program never sees:
  // Shift+F11 shows or hides the path, Ctrl+F11 the underlay. True when
  // the key was one of them.
  function aidKey(e) {
    if (e.code === 'F11' && !e.altKey && e.shiftKey && e.ctrlKey) {
      // Ctrl+Shift+F11 plays the path or stops it.
      e.preventDefault();
      if (!e.repeat) setPreview(!preview.playing);
      return true;
    }
    if (e.code !== 'F11' || e.altKey || e.shiftKey === e.ctrlKey) return false;
    e.preventDefault();
    if (e.repeat) return true;
    if (e.shiftKey) {
      setPath(!aids.path);
    } else {
      setUnderlay(!aids.underlay);
    }
    return true;
  }

  // ---- the journal of the run's points

  // Every change of the program's point list (a point placed, one taken
  // back) is written to the browser's storage beside drive A as it
  // happens (right after the step that made it), so that a run that ends
  // without saving (a break, an error, a reload, a closed tab, a crash)
  // leaves its points to be recovered at the next visit. It holds only
  // coordinates. One journal is kept: that of the last run that placed a
  // point on drive A, under its name; a run that saves removes its own.
  //
  // The item is text, a line each: the header "KAZJ1 A NAME" (NAME
  // percent-encoded), then a record a change, "+X,Y" (a point placed) or
  // "-" (the last one taken back), each followed by ";" and the FNV-1a sum
  // of its number and its text in 8 hex digits, and a line feed. A record
  // is only ever added; the item is written whole each time (the storage
  // keeps either the old text or the new), and written anew from the
  // points it holds once it has many records.
  const kJournalKey = 'kazmap.journal';
  const kJournalAsideKey = 'kazmap.journal.aside';
  const kJournalPoints = 500;
  const kJournalRecords = 2000;
  const kJournalCompactAt = 1000;
  const journal = {
    on: true,
    // This run writes the stored journal (it has placed a point, or it
    // recovers it); the points it holds (x, y pairs), its name, its text
    // and records; whether a recovered run is still placing its points.
    owned: false,
    points: new Int16Array(0),
    name: '',
    text: '',
    records: 0,
    replaying: false,
    // The journal the page found at its opening or after a run, offered.
    offered: null,
  };

  function journalSum(number, record) {
    const text = number + ':' + record;
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; ++i) {
      h ^= text.charCodeAt(i);
      h = Math.imul(h, 0x01000193) >>> 0;
    }
    return h.toString(16).padStart(8, '0');
  }

  function journalHeader(name) {
    return 'KAZJ1 A ' + encodeURIComponent(name) + '\n';
  }

  // Reads a stored journal: { name, points, records, good, cut } where
  // `good` is the text up to its last good record and `cut` why the rest
  // is left out ('' when nothing is); or { refused } when it is no
  // journal at all.
  function readJournal(raw) {
    const firstEnd = raw.indexOf('\n');
    const head = /^KAZJ1 A ([^\s]{1,1024})$/.exec(
        raw.slice(0, firstEnd < 0 ? Math.min(raw.length, 1100) : firstEnd));
    let name = null;
    if (head) {
      try {
        name = decodeURIComponent(head[1]);
      } catch (e) {
        name = null;
      }
    }
    if (firstEnd < 0 || name === null || name.trim() === '') {
      return { refused: 'its first line is no journal of drive A' };
    }
    const points = [];
    let at = firstEnd + 1;
    let records = 0;
    let cut = '';
    while (at < raw.length) {
      const end = raw.indexOf('\n', at);
      const number = records + 1;
      if (end < 0) {
        cut = 'record ' + number + ' is cut short';
        break;
      }
      if (records === kJournalRecords) {
        cut = 'it holds more than ' + kJournalRecords + ' records';
        break;
      }
      const m = /^(\+(\d{1,3}),(\d{1,3})|-);([0-9a-f]{8})$/.exec(
          raw.slice(at, Math.min(end, at + 40)));
      if (!m || end - at > 40 || journalSum(number, m[1]) !== m[4]) {
        cut = 'record ' + number + ' does not check';
        break;
      }
      if (m[1] === '-') {
        if (points.length === 0) {
          cut = 'record ' + number + ' takes back a point that is not there';
          break;
        }
        points.length -= 2;
      } else {
        const x = Number(m[2]);
        const y = Number(m[3]);
        if (x > kAreaWidth - 1 || y > kAreaHeight - 1) {
          cut = 'record ' + number + ' is a point outside the grid';
          break;
        }
        if (points.length === 2 * kJournalPoints) {
          cut = 'record ' + number + ' is a point beyond the ' +
                kJournalPoints + 'th';
          break;
        }
        points.push(x, y);
      }
      records = number;
      at = end + 1;
    }
    return { name, points: Int16Array.from(points), records,
             good: raw.slice(0, at), cut };
  }

  function journalNote(text) {
    document.getElementById('journal-note').textContent = text;
    return document.getElementById('journal-note');
  }

  function storedJournal() {
    try {
      return window.localStorage.getItem(kJournalKey);
    } catch (e) {
      return null;
    }
  }

  // The journal's text is written in a task of its own right after the
  // step that changed the points, so that the step's pixels reach the
  // screen first; a page that is left meanwhile writes it as it goes
  // (pagehide), and a run's end writes it before anything else.
  const journalChannel = new MessageChannel();
  let journalDirty = false;
  journalChannel.port1.onmessage = () => flushJournal();
  function flushJournal() {
    if (!journalDirty) return;
    journalDirty = false;
    writeJournal();
  }
  function scheduleJournal() {
    if (journalDirty) return;
    journalDirty = true;
    journalChannel.port2.postMessage(0);
  }
  window.addEventListener('pagehide', flushJournal);

  // Writes the journal's text; says so in one line when the browser does
  // not keep it.
  function writeJournal() {
    try {
      window.localStorage.setItem(kJournalKey, journal.text);
    } catch (e) {
      journalNote('The browser did not keep the journal of this run (' +
                  String(e.message || e) + ').');
    }
  }

  function forgetJournal() {
    try {
      window.localStorage.removeItem(kJournalKey);
    } catch (e) {
      // No storage: nothing was kept either.
    }
  }

  function pointsWanted() {
    return aids.path || journal.on || preview.playing;
  }

  // A running program's steps send its points from now on, or no longer.
  function askPoints() {
    if (runState === 'running') {
      push({ kind: 7, button: pointsWanted() ? 1 : 0 });
    }
  }

  function beginJournal(name, mode) {
    flushJournal();
    journalNote('');
    journal.owned = false;
    journal.replaying = false;
    journal.points = new Int16Array(0);
    journal.name = String(name).trim();
    journal.text = '';
    journal.records = 0;
    if (mode === kRecover && journal.offered) {
      // The recovered run goes on with the stored journal, which stays as
      // it is while the program places its points again.
      journal.owned = true;
      journal.replaying = true;
      journal.points = journal.offered.points;
      journal.text = journal.offered.good;
      journal.records = journal.offered.records;
    }
    journal.offered = null;
  }

  function appendRecord(record) {
    journal.records += 1;
    journal.text += record + ';' + journalSum(journal.records, record) + '\n';
  }

  // The program's list as its step handed it: what changed since the
  // journal's points is added as records and written at once.
  function journalPoints(now) {
    if (!journal.on || runState !== 'running') return;
    const old = journal.points;
    let same = 0;
    while (same < old.length && same < now.length &&
           old[same] === now[same] && old[same + 1] === now[same + 1]) {
      same += 2;
    }
    if (journal.replaying) {
      // A recovered run's points coming back one by one change nothing.
      if (same === now.length && now.length < old.length) return;
      journal.replaying = false;
    }
    if (same === now.length && same === old.length) return;
    if (!journal.owned) {
      journal.owned = true;
      journal.text = journalHeader(journal.name);
      journal.records = 0;
      same = 0;
      for (let i = 0; i < now.length; i += 2) {
        appendRecord('+' + now[i] + ',' + now[i + 1]);
      }
    } else {
      for (let i = old.length; i > same; i -= 2) appendRecord('-');
      for (let i = same; i < now.length; i += 2) {
        appendRecord('+' + now[i] + ',' + now[i + 1]);
      }
    }
    journal.points = now;
    if (journal.records > kJournalCompactAt) {
      journal.text = journalHeader(journal.name);
      journal.records = 0;
      for (let i = 0; i < now.length; i += 2) {
        appendRecord('+' + now[i] + ',' + now[i + 1]);
      }
    }
    scheduleJournal();
  }

  // At a run's end: a normal end that wrote NAME.KAZ removes the run's
  // journal; any other end keeps it and offers it.
  function endJournal(name) {
    flushJournal();
    if (journal.owned && runState === 'normal' && isKept(name)) {
      forgetJournal();
    }
    journal.owned = false;
    journal.replaying = false;
    offerJournal();
  }

  // The stored journal, read and checked: offered in one line with its
  // name and count; one that does not check is cut at its last good
  // record (the whole item kept aside first) or, when it is no journal,
  // set aside, and said so in one line.
  function offerJournal() {
    if (runState === 'running') return;
    journal.offered = null;
    const raw = storedJournal();
    if (raw === null) {
      journalNote('');
      return;
    }
    const read = readJournal(raw);
    const aside = () => {
      try {
        window.localStorage.setItem(kJournalAsideKey, raw);
      } catch (e) {
        // No room for a copy: the journal is left out all the same.
      }
    };
    if (read.refused) {
      aside();
      forgetJournal();
      journalNote('The journal kept in the browser is refused (' +
                  read.refused + '); it is set aside as ' + kJournalAsideKey +
                  '.');
      return;
    }
    let cut = '';
    if (read.cut) {
      aside();
      try {
        window.localStorage.setItem(kJournalKey, read.good);
      } catch (e) {
        // Offered as read all the same.
      }
      cut = ' It is cut at its last good record (' + read.cut + ').';
    }
    const count = read.points.length >> 1;
    if (count === 0) {
      forgetJournal();
      journalNote(cut ? 'The journal kept in the browser holds no point.' +
                        cut : '');
      return;
    }
    journal.offered = read;
    const note = journalNote('Points of an unsaved run of ' +
                             shown(read.name) + ' exist: ' + count +
                             (count === 1 ? ' point.' : ' points.') + cut);
    note.append(' ',
        control('Recover them', 'offer recover', async () => {
          document.getElementById('name').value = read.name;
          const xy = read.points.slice();
          return run(read.name, kRecover, new Uint8Array(xy.buffer));
        }),
        ' ',
        control('Forget them', 'offer', async () => {
          forgetJournal();
          journal.offered = null;
          journalNote('The unsaved points are forgotten.');
        }));
    setControls();
  }

  function setJournal(on) {
    flushJournal();
    journal.on = on;
    if (!on && journal.owned) {
      // What this run wrote would no longer follow its points.
      forgetJournal();
      journal.owned = false;
      journal.replaying = false;
      journal.points = new Int16Array(0);
    }
    askPoints();
    keepAids();
    showPathAidControls();
  }

  // ---- the playback preview and the reference paths

  // Both are drawn on canvases of their own over the screen, never into
  // it: the reference paths under the path, the preview's marker over it.
  const preview = {
    playing: false,
    // 'points': points a second; 'pixels': screen pixels a frame at 60 Hz
    // along the lines.
    unit: 'points',
    speed: 4,
    begun: 0,
    frame: 0,
  };
  // Who waits for kazmap_read_reference's answer, oldest first.
  const referenceWaits = [];
  // The reference paths laid beside the path: { name, points, colour }.
  const references = [];
  const kMaxReferences = 8;
  const kReferenceColours = [
    '#4dd0e1', '#f48fb1', '#9ccc65', '#ffb74d',
    '#b39ddb', '#80cbc4', '#e6ee9c', '#90caf9',
  ];
  // How long the marker rests on the last point before it starts again.
  const kRestMs = 500;

  function overlay(id) { return document.getElementById(id); }

  // An overlay canvas at the path's size in device pixels, cleared.
  function overlayContext(c) {
    if (c.width !== aids.width || c.height !== aids.height) {
      c.width = aids.width;
      c.height = aids.height;
    }
    const ctx = c.getContext('2d');
    ctx.clearRect(0, 0, c.width, c.height);
    return ctx;
  }

  // The middle of screen pixel (x, y) on an overlay canvas.
  function overlayAt(c, x, y) {
    return { x: (x + 0.5) * c.width / kPlaneWidth,
             y: (y + 0.5) * c.height / kPlaneHeight };
  }

  function drawReferences() {
    const c = overlay('references');
    c.hidden = references.length === 0;
    if (c.hidden) return;
    const ctx = overlayContext(c);
    const u = Math.max(1, Math.round(aids.ratio));
    ctx.lineJoin = 'round';
    for (const ref of references) {
      const pts = ref.points;
      const at = [];
      for (let i = 0; i < pts.length; i += 2) {
        at.push(overlayAt(c, pts[i], pts[i + 1]));
      }
      if (at.length === 0) continue;
      const line = () => {
        ctx.beginPath();
        ctx.moveTo(at[0].x, at[0].y);
        for (const p of at) ctx.lineTo(p.x, p.y);
      };
      // Faint: the colour at part strength over a dark outline.
      ctx.globalAlpha = 0.55;
      ctx.strokeStyle = 'rgb(0, 0, 0)';
      ctx.lineWidth = 3 * u;
      line();
      ctx.stroke();
      ctx.fillStyle = 'rgb(0, 0, 0)';
      for (const p of at) ctx.fillRect(p.x - 2 * u, p.y - 2 * u, 4 * u, 4 * u);
      ctx.globalAlpha = 0.8;
      ctx.strokeStyle = ref.colour;
      ctx.lineWidth = u;
      line();
      ctx.stroke();
      ctx.fillStyle = ref.colour;
      for (const p of at) ctx.fillRect(p.x - u, p.y - u, 2 * u, 2 * u);
      // Its name by its first point.
      ctx.globalAlpha = 1;
      ctx.font = 'bold ' + 11 * u + 'px sans-serif';
      ctx.textBaseline = 'bottom';
      ctx.lineWidth = 3 * u;
      ctx.strokeStyle = 'rgb(0, 0, 0)';
      const label = shown(ref.name);
      const x = Math.min(at[0].x + 3 * u,
                         c.width * kAreaWidth / kPlaneWidth -
                             ctx.measureText(label).width);
      const y = Math.max(at[0].y - 3 * u, 12 * u);
      ctx.strokeText(label, Math.max(0, x), y);
      ctx.fillStyle = ref.colour;
      ctx.fillText(label, Math.max(0, x), y);
    }
    ctx.globalAlpha = 1;
  }

  // Lays a .KAZ file's path beside the one being edited, or refuses it in
  // one line: a file that does not check (its first fault, as an upload's),
  // or a ninth.
  async function addReference(name, bytes) {
    await ready;
    const label = name.replace(/.*\//, '');
    if (references.length === kMaxReferences) {
      aidsNote(label + ' is not laid beside the path: at most ' +
               kMaxReferences + ' reference paths are.');
      return;
    }
    const read = await readReference(bytes);
    if (read.fault) {
      aidsNote('The reference path is refused: ' + shown(label) + ':' +
               read.fault + '.');
      return;
    }
    if (references.length === kMaxReferences) {
      aidsNote(label + ' is not laid beside the path: at most ' +
               kMaxReferences + ' reference paths are.');
      return;
    }
    const used = new Set(references.map((r) => r.colour));
    const colour = kReferenceColours.find((k) => !used.has(k));
    references.push({ name: label, points: read.points, colour });
    aidsNote('The reference path ' + label + ' is laid beside the path.');
    showReferences();
  }

  // A file's points or first fault: read at once, or by the running
  // program's next step (the page may not call into a run that waits).
  function readReference(bytes) {
    return new Promise((resolve) => {
      const at = _malloc(Math.max(1, bytes.length));
      HEAPU8.set(bytes, at);
      referenceWaits.push((answer) => {
        _free(at);
        resolve(answer);
      });
      if (runState === 'running') {
        push({ kind: 8, x: bytes.length, y: at });
      } else {
        ccall('kazmap_read_reference', null, ['number', 'number'],
              [at, bytes.length]);
      }
    });
  }

  // Files asked for while a run ended unread are read now.
  function readReferencesLeft() {
    for (const e of events.splice(0)) {
      if (e.kind === 8) {
        ccall('kazmap_read_reference', null, ['number', 'number'], [e.y, e.x]);
      }
    }
  }

  // The legend: each reference path's colour and name, and a button that
  // takes it away.
  function showReferences() {
    const list = document.getElementById('references-legend');
    list.replaceChildren();
    list.hidden = references.length === 0;
    for (const ref of references) {
      const item = document.createElement('li');
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = ref.colour;
      swatch.setAttribute('aria-hidden', 'true');
      const count = ref.points.length >> 1;
      item.append(swatch, shown(ref.name) + ' (' + count +
                              (count === 1 ? ' point) ' : ' points) '));
      const remove = control('Take away', 'take-away', async () => {
        references.splice(references.indexOf(ref), 1);
        aidsNote('The reference path ' + ref.name + ' is taken away.');
        showReferences();
        document.getElementById('choose-references').focus();
      });
      remove.setAttribute('aria-label', 'Take away ' + shown(ref.name));
      item.append(remove);
      list.append(item);
    }
    document.getElementById('choose-references').disabled =
        references.length === kMaxReferences;
    drawReferences();
  }

  // Where the marker is `ms` after the preview began: a point of the plane
  // (fractions between pixels), or null with no points.
  function markerAt(ms) {
    const pts = aids.points;
    const n = pts.length >> 1;
    if (n === 0) return null;
    if (n === 1) return { x: pts[0], y: pts[1] };
    if (preview.unit === 'points') {
      const step = 1000 / preview.speed;
      const t = ms % ((n - 1) * step + kRestMs);
      const i = Math.floor(t / step);
      if (i >= n - 1) return { x: pts[2 * n - 2], y: pts[2 * n - 1] };
      const f = t / step - i;
      return { x: pts[2 * i] + (pts[2 * i + 2] - pts[2 * i]) * f,
               y: pts[2 * i + 1] + (pts[2 * i + 3] - pts[2 * i + 1]) * f };
    }
    // Pixels a frame at 60 Hz along the lines, timed by the clock, so that
    // any display's rate moves it alike.
    let length = 0;
    for (let i = 1; i < n; ++i) {
      length += Math.hypot(pts[2 * i] - pts[2 * i - 2],
                           pts[2 * i + 1] - pts[2 * i - 1]);
    }
    const perMs = preview.speed * 60 / 1000;
    let along = (ms % (length / perMs + kRestMs)) * perMs;
    for (let i = 1; i < n; ++i) {
      const dx = pts[2 * i] - pts[2 * i - 2];
      const dy = pts[2 * i + 1] - pts[2 * i - 1];
      const d = Math.hypot(dx, dy);
      if (along <= d && d > 0) {
        return { x: pts[2 * i - 2] + dx * along / d,
                 y: pts[2 * i - 1] + dy * along / d };
      }
      along -= d;
    }
    return { x: pts[2 * n - 2], y: pts[2 * n - 1] };
  }

  function drawMarker(now) {
    const c = overlay('marker');
    const ctx = overlayContext(c);
    const at = markerAt(now - preview.begun);
    if (!at) return;
    const p = overlayAt(c, at.x, at.y);
    const u = Math.max(1, Math.round(aids.ratio));
    ctx.beginPath();
    ctx.arc(p.x, p.y, 5 * u, 0, 2 * Math.PI);
    ctx.lineWidth = 3 * u;
    ctx.strokeStyle = 'rgb(0, 0, 0)';
    ctx.stroke();
    ctx.fillStyle = 'rgb(255, 64, 255)';
    ctx.fill();
    ctx.lineWidth = u;
    ctx.strokeStyle = 'rgb(255, 255, 255)';
    ctx.stroke();
  }

  function animate(now) {
    if (!preview.playing) return;
    drawMarker(now);
    preview.frame = requestAnimationFrame(animate);
  }

  function setPreview(on) {
    preview.playing = on;
    const c = overlay('marker');
    c.hidden = !on;
    cancelAnimationFrame(preview.frame);
    if (on) {
      preview.begun = performance.now();
      preview.frame = requestAnimationFrame(animate);
    }
    askPoints();
    showPathAidControls();
  }

  function readSpeed() {
    const unit = document.getElementById('preview-unit').value;
    const field = document.getElementById('preview-speed');
    const speed = Number(field.value);
    const most = unit === 'points' ? 60 : 64;
    preview.unit = unit === 'pixels' ? 'pixels' : 'points';
    preview.speed = Number.isFinite(speed) && speed > 0
                        ? Math.min(most, Math.max(0.25, speed)) : 4;
    field.max = String(most);
    // (The marker starts again from the first point at the new speed.)
    preview.begun = performance.now();
  }

  function showPathAidControls() {
    document.getElementById('journal-toggle').setAttribute(
        'aria-pressed', String(journal.on));
    document.getElementById('play').setAttribute('aria-pressed',
                                                 String(preview.playing));
  }

  function listenPathAids() {
    const backToScreen = (e) => {
      if (e.detail > 0 && runState === 'running') {
        canvas().focus({ preventScroll: true });
      }
    };
    document.getElementById('journal-toggle').addEventListener(
        'click', (e) => {
          setJournal(!journal.on);
          backToScreen(e);
        });
    document.getElementById('play').addEventListener('click', (e) => {
      setPreview(!preview.playing);
      backToScreen(e);
    });
    document.getElementById('preview-speed').addEventListener('change',
                                                              readSpeed);
    document.getElementById('preview-unit').addEventListener('change',
                                                             readSpeed);
    const file = document.getElementById('references-file');
    document.getElementById('choose-references').addEventListener(
        'click', () => file.click());
    file.addEventListener('change', async () => {
      const chosen = Array.from(file.files);
      file.value = '';
      for (const f of chosen) {
        await addReference(f.name, new Uint8Array(await f.arrayBuffer()));
      }
    });
    showPathAidControls();
    showReferences();
  }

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
    // (Nothing kept: drive A is as empty as the page's memory made it.)
    if (raw === null) {
      kept = {};
    } else {
      listDrive();
    }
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
                            () => window.kazmap.continueFile(base[1])),
                    control('Share', 'share', () => share(name)),
                    control('Reference', 'reference',
                            async () => addReference(name, bytes)));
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
    setControls();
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
    setStatus(String(e.message || e));
  }

  // ---- links that carry a file

  // A link's fragment (never sent to a server): file=NAME.KAZ and the
  // file's bytes, deflate-raw compressed (deflate=) where the browser has
  // CompressionStream for it, else as they are (bytes=), in base64url.
  // No file the program writes is longer than 16 KiB, nor is a linked one
  // taken longer.
  const kMaxLinkedFile = 16 * 1024;
  const kMaxLinkText = 64 * 1024;

  function base64url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_')
        .replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new Error('its data is no base64url text');
    }
    const padded = text.replace(/-/g, '+').replace(/_/g, '/') +
                   '==='.slice((text.length + 3) % 4);
    return Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
  }

  async function squeeze(bytes) {
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(
          new CompressionStream('deflate-raw'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      return null;  // no deflate-raw here: the bytes go as they are
    }
  }

  // The bytes that deflate-raw data unpacks to, read no further than the
  // longest file taken.
  async function unsqueeze(bytes) {
    let stream;
    try {
      stream = new Blob([bytes]).stream().pipeThrough(
          new DecompressionStream('deflate-raw'));
    } catch (e) {
      throw new Error('this browser cannot unpack it (no deflate-raw)');
    }
    const reader = stream.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      let part;
      try {
        part = await reader.read();
      } catch (e) {
        throw new Error('its data is not deflate-raw data');
      }
      if (part.done) break;
      total += part.value.length;
      if (total > kMaxLinkedFile) {
        reader.cancel().catch(() => {});
        throw new Error('it unpacks to more than ' + kMaxLinkedFile +
                        ' bytes');
      }
      parts.push(part.value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  async function shareLink(name) {
    await ready;
    const bytes = kept[name];
    if (!bytes) throw new Error('drive A holds no file ' + name);
    const params = new URLSearchParams();
    params.set('file', name.replace(/.*\//, ''));
    const packed = await squeeze(bytes);
    if (packed) {
      params.set('deflate', base64url(packed));
    } else {
      params.set('bytes', base64url(bytes));
    }
    return location.href.replace(/#.*$/, '') + '#' + params.toString();
  }

  // The file the address's fragment carries: { file, name, bytes }; null
  // for an address that carries none. Throws why it cannot be read.
  async function readLink() {
    const fragment = location.hash.slice(1);
    if (!fragment) return null;
    const params = new URLSearchParams(fragment);
    const file = params.get('file');
    if (file === null) return null;
    if (fragment.length > kMaxLinkText) throw new Error('the link is too long');
    const base = /^([^/\\\u0000-\u001f]{1,120})\.kaz$/i.exec(file);
    if (!base) throw new Error('it names no NAME.KAZ file');
    const packed = params.get('deflate');
    const plain = params.get('bytes');
    let bytes;
    if (packed !== null) {
      bytes = await unsqueeze(fromBase64url(packed));
    } else if (plain !== null) {
      bytes = fromBase64url(plain);
      if (bytes.length > kMaxLinkedFile) {
        throw new Error('it is longer than ' + kMaxLinkedFile + ' bytes');
      }
    } else {
      throw new Error('it carries no file');
    }
    return { file: file, name: base[1], bytes: bytes };
  }

  // Why these bytes cannot be continued under that name, as an upload is
  // checked; '' when they can.
  function checkFile(name, bytes) {
    const before = lastMessage;
    const at = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, at);
    const refused = ccall('kazmap_check_file', 'number',
                          ['string', 'number', 'number'],
                          [name, at, bytes.length]);
    _free(at);
    const refusal = refused !== 0 ? lastMessage : '';
    lastMessage = before;
    return refusal;
  }

  function forgetLink() {
    history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  }

  // The page opened at a link that carries a file offers to continue it,
  // once the file checks; a link that does not is refused with its first
  // fault, and nothing changes. While a run goes on, the offer waits for
  // its end.
  let linkWaits = false;
  async function offerLink() {
    if (runState === 'running') {
      linkWaits = true;
      return;
    }
    linkWaits = false;
    let link;
    try {
      await ready;
      link = await readLink();
      if (!link) return;
      const refusal = checkFile(link.name, link.bytes);
      if (refusal) throw new Error(refusal);
    } catch (e) {
      setStatus('The link\'s file is refused: ' + String(e.message || e) +
                '.');
      return;
    }
    let lines = 0;
    for (let i = 1; i < link.bytes.length; ++i) {
      if (link.bytes[i - 1] === 13 && link.bytes[i] === 10) ++lines;
    }
    const points = Math.max(0, lines - 1);
    const status = setStatus('The link carries ' + link.file + ' with ' +
                             points + (points === 1 ? ' point' : ' points') +
                             '.' + (isKept(link.name) ? ' Continuing it ' +
                                    'replaces the kept one.' : ''));
    status.append(
        control('Continue it', 'offer take-link', () => {
          forgetLink();
          document.getElementById('name').value = link.name;
          return window.kazmap.continueFile(link.name, link.bytes);
        }),
        control('Not now', 'offer', async () => {
          forgetLink();
          setStatus('Enter a name and press Start.');
        }));
  }

  // The file the program writes for a plain name (letters a to z upper
  // cased, ".KAZ"), and whether drive A keeps it.
  function fileOf(name) {
    return String(name).trim().replace(/[a-z]/g, (c) => c.toUpperCase()) +
           '.KAZ';
  }
  function isKept(name) { return kept[fileOf(name)] !== undefined; }

  async function share(name) {
    const link = await shareLink(name);
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch (e) {
      copied = false;  // no clipboard here: the link stays to be copied
    }
    const status = setStatus(copied
        ? 'The link that carries ' + name + ' is copied (' + link.length +
              ' characters):'
        : 'Copy the link that carries ' + name + ' (' + link.length +
              ' characters):');
    const field = document.createElement('input');
    field.id = 'share-link';
    field.readOnly = true;
    field.value = link;
    field.setAttribute('aria-label', 'The link that carries ' + name);
    status.append(field);
    if (!copied) {
      field.focus();
      field.select();
    }
  }

  // ---- the page

  function setStatus(text) {
    const status = document.getElementById('status');
    for (const url of statusLinks.splice(0)) URL.revokeObjectURL(url);
    status.textContent = text;
    return status;
  }

  // A keystroke as the page's keydown hands it to the program.
  function pushKey(key, code) {
    push({ kind: 4, key, code, mods: 0, repeat: false });
  }

  // A pointer event at its place on the canvas, in device pixels from the
  // canvas's corner, with the canvas's size in them.
  function mouse(kind, e, b) {
    const rect = canvas().getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    push({
      kind,
      x: Math.floor((e.clientX - rect.left) * ratio),
      y: Math.floor((e.clientY - rect.top) * ratio),
      button: b,
      mods: mods(e),
      width: Math.round(rect.width * ratio),
      height: Math.round(rect.height * ratio),
      screenX: Math.round(e.screenX),
      screenY: Math.round(e.screenY),
    });
  }

  // Where the pointer is on the screen, as the page last saw it: a run
  // keeps the program's own pointer place until it moves from there.
  let pointerAt = null;
  function notePointer(e) {
    pointerAt = { x: Math.round(e.screenX), y: Math.round(e.screenY) };
  }

  // Buttons let go while the page could not follow them (the window lost
  // the focus, the browser took a touch over).
  function letGo() {
    buttonsDown = 0;
    if (runState === 'running') push({ kind: 5 });
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      leaveFullscreen();
    } else if (document.fullscreenEnabled) {
      const asked = stage().requestFullscreen();
      if (asked) asked.catch(showError);
    }
  }

  // Full screen shows the screen and its buttons alone; the report's key,
  // the saved file and the rest of the page are not there, so that the key
  // prompt and a run's end leave it.
  function leaveFullscreen() {
    if (!document.fullscreenElement) return;
    const left = document.exitFullscreen();
    if (left) left.catch(() => {});
  }

  // A button under the screen: what it does goes through the machine's
  // inputs as the keys and the mouse do; clicked with a pointer, it hands
  // the focus back to the screen, so that the keys stay the program's.
  function toolbar(id, action) {
    document.getElementById(id).addEventListener('click', (e) => {
      action();
      if (e.detail > 0 && runState === 'running') {
        canvas().focus({ preventScroll: true });
      }
    });
  }

  function listen() {
    const c = canvas();
    for (const kind of ['pointermove', 'pointerdown', 'pointerup']) {
      window.addEventListener(kind, notePointer, true);
    }
    // Pointer Events, so that the mouse, a finger and a pen share one
    // path: the pointer moves to the place first, then the button goes
    // down (a tap is a left click there).
    c.addEventListener('pointerdown', (e) => {
      if (runState !== 'running' || !e.isPrimary) return;
      const b = button(e);
      if (b < 0) return;
      e.preventDefault();
      c.focus({ preventScroll: true });
      if (buttonsDown === 0) {
        try {
          c.setPointerCapture(e.pointerId);
        } catch (err) {
          // The pointer has gone already; its release comes to the window.
        }
      }
      buttonsDown |= 1 << b;
      mouse(2, e, b);
    });
    // Moves over the screen, and anywhere while a button pressed on it is
    // down (taken to the screen's nearest edge); a second button pressed
    // or let go meanwhile comes as a move with its button.
    window.addEventListener('pointermove', (e) => {
      if (runState !== 'running' || !e.isPrimary) return;
      const b = button(e);
      if (b >= 0 && buttonsDown !== 0) {
        const down = (e.buttons & kButtonsBit[b]) !== 0;
        const held = (buttonsDown & (1 << b)) !== 0;
        if (down && !held) {
          buttonsDown |= 1 << b;
          mouse(2, e, b);
        } else if (!down && held) {
          buttonsDown &= ~(1 << b);
          mouse(3, e, b);
        }
        return;
      }
      if (e.target === c || buttonsDown !== 0) mouse(1, e, 0);
    });
    window.addEventListener('pointerup', (e) => {
      const b = button(e);
      if (!e.isPrimary || b < 0 || (buttonsDown & (1 << b)) === 0) return;
      buttonsDown &= ~(1 << b);
      if (runState === 'running') mouse(3, e, b);
    });
    window.addEventListener('pointercancel', (e) => {
      if (e.isPrimary && buttonsDown !== 0) letGo();
    });
    // Neither the right button nor a long press opens the browser's menu
    // over the screen.
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('blur', letGo);
    document.addEventListener('keydown', (e) => {
      const focus = document.activeElement;
      const onScreen = !focus || focus === document.body || focus === c;
      if (onScreen && aidKey(e)) return;
      if (runState !== 'running') return;
      // Tab and Shift+Tab move between the page's controls, F11 stays the
      // browser's full screen.
      if (e.key === 'Tab' || e.code === 'F11') return;
      // The keys are the program's while its screen (or nothing) has the
      // focus; on a control they work the control.
      if (!onScreen) return;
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
    // The room changes without a resize too: a scroll bar that comes or
    // goes, the controls above wrapping anew.
    if (window.ResizeObserver) {
      const watch = new ResizeObserver(() => layout());
      watch.observe(stage());
      watch.observe(document.querySelector('header'));
    }
    // A reload or a closed tab while the program edits asks first, as the
    // window's close does; at the key prompt nothing more can be lost.
    window.addEventListener('beforeunload', (e) => {
      if (runState !== 'running' || prompting) return;
      e.preventDefault();
      e.returnValue = '';
    });
    window.addEventListener('hashchange', offerLink);

    // A right click where the pointer is: a press and a release with no
    // place of their own.
    toolbar('take-back', () => {
      push({ kind: 2, button: 1 });
      push({ kind: 3, button: 1 });
    });
    toolbar('save', () => pushKey(' ', 'Space'));
    toolbar('break', () => pushKey('Pause', 'Pause'));
    toolbar('share', () => { share(currentFile).catch(showError); });
    toolbar('full', toggleFullscreen);

    document.getElementById('start').addEventListener('submit', (e) => {
      e.preventDefault();
      window.kazmap.start(document.getElementById('name').value)
          .catch(showError);
    });
    const upload = document.getElementById('upload');
    document.getElementById('upload-button').addEventListener(
        'click', () => upload.click());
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

  function capitalized(line) {
    return line.charAt(0).toUpperCase() + line.slice(1) + '.';
  }

  function describe(state) {
    if (state === 'normal') return 'The program has ended.';
    // The line the terminal gets after a break or an error.
    if (state === 'break' || state.startsWith('error')) {
      return capitalized(lastMessage);
    }
    if (state === 'refused') return 'Not started: ' + lastMessage + '.';
    if (state === 'stopped') return 'Stopped: ' + lastMessage + '.';
    return state;
  }

  // At the key prompt: the ending's line, and a button that is the key.
  function showPrompt() {
    const status = setStatus(capitalized(lastMessage) +
                             ' The report waits for a key.');
    status.append(control('Close the report', 'close-report', async () => {
      pushKey('Enter', 'Enter');
    }));
  }

  function setControls() {
    const running = runState === 'running';
    for (const id of ['name', 'go', 'upload-button']) {
      document.getElementById(id).disabled = running;
    }
    for (const id of ['take-back', 'save', 'break']) {
      document.getElementById(id).disabled = !running || prompting;
    }
    document.getElementById('share').disabled =
        running || !currentFile || kept[currentFile] === undefined;
    for (const b of document.querySelectorAll('#files button.continue, ' +
                                              '#files button.share, ' +
                                              '#files button.delete, ' +
                                              '#files button.all, .offer')) {
      b.disabled = running;
    }
  }

  async function run(name, mode, bytes) {
    if (runState === 'running') throw new Error('the program is running');
    if (fromFile) throw new Error(kFromFileLine);
    runState = 'running';
    prompting = false;
    setControls();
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
    // Whether the steps send the points (for the path, the journal, the
    // preview).
    events.push({ kind: 7, button: pointsWanted() ? 1 : 0 });
    aids.points = new Int16Array(0);
    if (aids.path) drawPath();
    beginJournal(name, mode);
    buttonsDown = 0;
    setStatus('Running ' + String(name).trim() + ': click or tap the ' +
              'screen to place a point; Save or the space bar saves.');
    // (Given once the page is shown: a focus lays the page out.)
    if (!early) canvas().focus({ preventScroll: true });
    let upload = 0;
    try {
      if (bytes) {
        upload = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, upload);
      }
      const ending = await ccall(
          'kazmap_run', 'number', ['string', 'number', 'number', 'number'],
          [String(name), mode, upload,
           !bytes ? 0 : mode === kRecover ? bytes.length >> 2 : bytes.length],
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
    prompting = false;
    showPage();
    readReferencesLeft();
    leaveFullscreen();
    setStatus(describe(runState));
    const before = kept;
    readDrive();
    if (runState !== 'refused' && runState !== 'stopped' && isKept(name)) {
      currentFile = fileOf(name);
    }
    if (runState === 'normal') offerDownloads(before);
    endJournal(name);
    setControls();
    if (linkWaits) offerLink();
    return runState;
  }

  // After a normal end, each file the run wrote anew (not on drive A before
  // it, or with other bytes) is offered for download beside the status.
  function offerDownloads(before) {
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
      if (/\.KAZ$/i.test(name)) currentFile = name;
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
    shareLink(name) { return shareLink(name); },
    async state() { return runState; },
    async message() { return lastMessage; },
    async console() { return lastConsole; },
    async screen() { return new Uint8Array(screenImage.data); },
    async timing() { return { ready: readyAt, started, firstFrame }; },
    async points() {
      const out = [];
      for (let i = 0; i + 1 < aids.points.length; i += 2) {
        out.push([aids.points[i], aids.points[i + 1]]);
      }
      return out;
    },
  };

  // The page works offline once visited, from the service worker's cache
  // of this build's files; a new build served replaces them. Registered
  // once the WebAssembly is running, so that caching the files does not
  // slow their first load.
  async function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    const updating = navigator.serviceWorker.controller !== null;
    await ready;
    navigator.serviceWorker.register('sw.js').catch(() => {
      // The page works as well without; it is then not kept offline.
    });
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (updating && runState !== 'running') {
        setStatus('A new build of the page is installed: reload the page ' +
                  'to use it.');
      }
    });
  }

  function init() {
    // (A phone's browser may have no full screen for a page.)
    document.getElementById('full').hidden = !document.fullscreenEnabled;
    layout();
    listen();
    restoreAids().catch(showError);
    // The aids, the list of drive A's files and the buttons are hidden
    // until the page is shown: they are wired and filled then, after the
    // first frame when a run begins as the page loads.
    afterShown(() => {
      listenAids();
      listenPathAids();
      showFiles();
      setControls();
    });
    if (fromFile) {
      setStatus(kFromFileLine);
      for (const b of document.querySelectorAll('button')) b.disabled = true;
      document.getElementById('full').disabled = false;
      return;
    }
    if (startFault) setStatus(startFault);
    afterShown(keepOffline);
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', init);
  } else {
    init();
  }
})();
