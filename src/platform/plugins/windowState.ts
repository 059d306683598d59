// The window-state plug-in: the program restores and saves the main window's
// placement by itself; these calls only force it.
import { pluginCall } from '../native';

export function stateFilename(): Promise<string> {
  return pluginCall('window-state', 'filename');
}

export async function saveWindowState(): Promise<void> {
  await pluginCall('window-state', 'save_window_state');
}

export async function restoreState(): Promise<void> {
  await pluginCall('window-state', 'restore_state');
}
