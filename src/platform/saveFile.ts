// Saving a file the user names: in the desktop program a save dialog, then
// the guarded writer; in a plain browser a download under the suggested name.
import { invoke, isDesktop } from './native';
import { save, type DialogFilter } from './plugins/dialog';

/** Resolves to false when the dialog was cancelled; a failed write rejects. */
export async function saveFileWithDialog(
  suggestedName: string,
  contents: string | Uint8Array,
  filters: DialogFilter[] = [],
): Promise<boolean> {
  if (!isDesktop()) {
    const blob = new Blob([typeof contents === 'string' ? contents : new Uint8Array(contents)]);
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = suggestedName;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return true;
  }
  const path = await save({ defaultPath: suggestedName, filters });
  if (!path) return false;
  if (typeof contents === 'string') await invoke('write_file_text', { path, contents });
  else await invoke('write_file_bytes', { path, data: Array.from(contents) });
  return true;
}
