// Page-storage reads and writes for the frame's own settings. Values are JSON
// under their `tb-` keys; storage that is missing, full or holds garbage
// falls back to the default and never surfaces.
export function readStored<T>(key: string, fallback: T): T {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null || raw === '') return fallback;
    return JSON.parse(raw) as T;
  } catch {
    return fallback;
  }
}

export function writeStored(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Full or unavailable storage: the setting lives for this page only.
  }
}
