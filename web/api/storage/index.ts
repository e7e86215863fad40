export * from './wire';
export * from './history-wire';
export * from './backend-client';
export * from './note-envelope';
export * from './note-text';
export * from './storage-queries';
export * from './connection';
export * from './data-transfer';
