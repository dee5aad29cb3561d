// The composer's work in the browser's storage (IndexedDB): the song source
// as it was last typed, and the sound files its Sampler lines name, by name.
// Everything is kept in one object store. A browser without storage (a
// private window may refuse it) or out of room keeps nothing: the saves then
// resolve to false.
const DATABASE = 'kelvatry';
const STORE = 'files';
const SOURCE_KEY = 'source';
const SOUND_PREFIX = 'sound:';

function request(result) {
  return new Promise((resolve, reject) => {
    result.onsuccess = () => resolve(result.result);
    result.onerror = () => reject(result.error);
  });
}

export async function openStorage() {
  let database = null;
  try {
    const opening = indexedDB.open(DATABASE, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
    database = await request(opening);
  } catch {
    // No storage: nothing is kept.
  }
  const store = (mode) => database.transaction(STORE, mode).objectStore(STORE);
  const get = async (key) => (database ? request(store('readonly').get(key)) : undefined);
  // Resolves to whether the value was written: a full disk aborts the transaction.
  const put = (key, value) => new Promise((resolve) => {
    if (!database) return resolve(false);
    try {
      const transaction = database.transaction(STORE, 'readwrite');
      transaction.objectStore(STORE).put(value, key);
      transaction.oncomplete = () => resolve(true);
      transaction.onerror = transaction.onabort = () => resolve(false);
    } catch {
      resolve(false);
    }
  });

  return {
    // The source last saved, or undefined.
    loadSource: () => get(SOURCE_KEY),
    saveSource: (text) => put(SOURCE_KEY, text),
    // Every sound kept: a Map from name to bytes.
    async loadSounds() {
      const sounds = new Map();
      if (!database) return sounds;
      const keys = await request(store('readonly').getAllKeys());
      for (const key of keys)
        if (String(key).startsWith(SOUND_PREFIX)) sounds.set(key.slice(SOUND_PREFIX.length), new Uint8Array(await get(key)));
      return sounds;
    },
    saveSound: (name, bytes) => put(SOUND_PREFIX + name, bytes),
  };
}
