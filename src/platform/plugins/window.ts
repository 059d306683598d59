// The window plug-in: read-only queries about the main window and the few
// actions the page may take on it (focus, show, unminimise, drag, maximise
// toggle). Resizing, moving, hiding and closing are not the page's to do.
import { pluginCall } from '../native';

export interface Size {
  width: number;
  height: number;
}

export interface Position {
  x: number;
  y: number;
}

const call = <T>(command: string) => pluginCall<T>('window', command);

export const mainWindow = {
  title: () => call<string>('title'),
  innerSize: () => call<Size>('inner_size'),
  outerSize: () => call<Size>('outer_size'),
  innerPosition: () => call<Position>('inner_position'),
  outerPosition: () => call<Position>('outer_position'),
  scaleFactor: () => call<number>('scale_factor'),
  isMaximized: () => call<boolean>('is_maximized'),
  isMinimized: () => call<boolean>('is_minimized'),
  isFocused: () => call<boolean>('is_focused'),
  isVisible: () => call<boolean>('is_visible'),
  isFullscreen: () => call<boolean>('is_fullscreen'),
  toggleMaximize: () => call<null>('internal_toggle_maximize').then(() => undefined),
  setFocus: () => call<null>('set_focus').then(() => undefined),
  show: () => call<null>('show').then(() => undefined),
  unminimize: () => call<null>('unminimize').then(() => undefined),
  startDragging: () => call<null>('start_dragging').then(() => undefined),
};
