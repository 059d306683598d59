// The two record kinds of the pattern library. Built-in records carry
// identifiers that begin with "default_"; everything the user or an import
// makes carries "p_" or "f_" and a random UUID.

export interface SavedPattern {
  id: string;
  name: string;
  pattern: string;
  flags: string[];
  flavor: string;
  testText: string;
  createdAt: number;
  folderId: string | null;
  tags: string[];
}

export interface LibraryFolder {
  id: string;
  name: string;
  parentId: string | null;
}

/** What `savePattern` takes: an entry without its identifier and time. */
export interface NewPattern {
  name: string;
  pattern: string;
  flags: string[];
  flavor: string;
  testText: string;
  folderId?: string | null;
  tags?: string[];
}

/** What `importPatterns` takes: any given `id` is replaced. */
export type ImportedEntry = Omit<SavedPattern, 'id' | 'folderId' | 'tags'> & {
  id?: string;
  folderId?: string | null;
  tags?: string[];
};

export const BUILTIN_PREFIX = 'default_';

export function isBuiltinId(id: string): boolean {
  return id.startsWith(BUILTIN_PREFIX);
}

function uuidV4(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  const bytes = new Uint8Array(16);
  c.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export { uuidV4 };

export function newLibraryId(kind: 'p' | 'f'): string {
  return `${kind}_${uuidV4()}`;
}
