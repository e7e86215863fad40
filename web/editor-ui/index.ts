// The editor interface's public names.

export * from './context';
export * from './controls';
export * from './content';
export * from './menus';
export * from './chrome';
export * from './images';
