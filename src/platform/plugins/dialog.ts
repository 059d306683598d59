// The dialog plug-in: native open and save choosers and message boxes.
import { pluginCall } from '../native';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** The chosen path (or paths with `multiple`), or null when cancelled. */
export function open(options: OpenOptions = {}): Promise<string | string[] | null> {
  return pluginCall('dialog', 'open', { ...options });
}

/** The chosen target path, or null when cancelled. */
export function save(options: SaveOptions = {}): Promise<string | null> {
  return pluginCall('dialog', 'save', { ...options });
}

export async function message(text: string, options: MessageOptions = {}): Promise<void> {
  await pluginCall<boolean>('dialog', 'message', { message: text, buttons: 'ok', ...options });
}

/** Yes or no; true for yes. */
export function ask(text: string, options: MessageOptions = {}): Promise<boolean> {
  return pluginCall('dialog', 'message', { message: text, buttons: 'yes_no', ...options });
}

/** OK or Cancel; true for OK. */
export function confirm(text: string, options: MessageOptions = {}): Promise<boolean> {
  return pluginCall('dialog', 'message', { message: text, buttons: 'ok_cancel', ...options });
}
