// The window group of the desktop program: moving the frameless-feeling
// window by its top strip. Outside the desktop program these do nothing.
import { isDesktop, pluginCall } from './native';

export function startWindowDrag(): void {
  if (!isDesktop()) return;
  pluginCall('window', 'start_dragging').catch(() => {});
}
