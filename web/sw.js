// The page's service worker: keeps this build's files in a cache named for
// the build, so that after one visit the page opens and runs with the
// network off. A new build comes with a new sw.js (scripts/web.sh writes
// the build's name into it): the browser installs it, it caches its own
// files, and the old build's cache goes.
'use strict';

const kBuild = '@KAZMAP_BUILD@';
// One cache a build and a place the page is served from.
const kPrefix = 'kazmap ' + self.registration.scope + ' ';
const kCache = kPrefix + kBuild;
const kFiles = [
  './', 'index.html', 'kazmap.js', 'kazmap.wasm', 'kazmap-glyphs.bin',
  'kazmap.webmanifest', 'kazmap.svg', 'kazmap-192.png', 'kazmap-512.png',
];

self.addEventListener('install', (event) => {
  // Checked with the server, not taken from the browser's HTTP cache as
  // they stand, so that the cache holds this build's files and no older
  // one's.
  event.waitUntil(caches.open(kCache)
      .then((cache) => cache.addAll(
          kFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names
          .filter((name) => name.startsWith(kPrefix) && name !== kCache)
          .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The build's own files from its cache; anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' ||
      new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(caches.open(kCache)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)));
});
