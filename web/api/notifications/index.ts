export * from './types';
export * from './event-stream';
export * from './stream-loop';
export * from './notifications-client';
export * from './notification-list';
