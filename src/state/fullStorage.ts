// For tests: page storage that runs out of room.
import { vi } from 'vitest';

/**
 * Makes page storage refuse the writes `full` picks, as WebKit's does when
 * it has no room left (a DOMException named QuotaExceededError).
 */
export function refuseStorageWrites(full: (storage: Storage, key: string, value: string) => boolean): void {
  const setItem = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    if (full(this, key, value)) throw new DOMException('full', 'QuotaExceededError');
    setItem.call(this, key, value);
  });
}
