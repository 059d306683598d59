// Reads a picked file as UTF-8 text. Each new read supersedes the previous
// one: a superseded read's result is dropped, so only the last pick counts.
export interface FileReadLatch {
  read(file: Blob): Promise<{ text: string } | { error: true } | null>;
  /** Drops any read still under way (the section went away). */
  cancel(): void;
}

export function createFileReadLatch(): FileReadLatch {
  let current: FileReader | null = null;
  let generation = 0;
  return {
    read(file) {
      current?.abort();
      const mine = ++generation;
      const reader = new FileReader();
      current = reader;
      return new Promise((resolve) => {
        reader.onload = () => resolve(mine === generation ? { text: String(reader.result ?? '') } : null);
        reader.onerror = () => resolve(mine === generation ? { error: true } : null);
        reader.onabort = () => resolve(null);
        reader.readAsText(file, 'utf-8');
      });
    },
    cancel() {
      generation++;
      current?.abort();
      current = null;
    },
  };
}
